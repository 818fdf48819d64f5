/*
 * Checks how a netlist in YAML becomes a design: its list of named signals, the device image that
 * gives each register a waveform rule, and the interface description that repeats the signals as
 * YAML. Most tests build a small netlist, look a signal up by name and follow its address into the
 * image, so names, addresses and rules are checked against each other. Netlists that cannot be
 * used must end in a BuildError with a telling message. The last test covers the encoding of
 * default values into registers by itself.
 */
#include "DesignBuilder.h"
#include "RegisterEncoding.h"

#include "model/parameters/AddressedParameterFactory.h"
#include "platform/UnitFrameCodec.h"
#include "support/LocalBuildService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <cstring>
#include <map>
#include <set>

using build_service::BuildError;
using build_service::DesignBuild;
using build_service::DesignBuilder;
using build_service::DesignSignal;
using build_service::RegisterEncoding;
using ostrel::WaveformKind;

namespace {

// Returns a reference into `build`, so the build must outlive its use. A missing name throws
// instead of returning a null, which ends the test with the name in the message and also lets a
// test assert that a signal does not exist.
const DesignSignal& signal(const DesignBuild& build, const std::string& name) {
    for (const DesignSignal& s : build.signals) {
        if (s.name == name) {
            return s;
        }
    }
    throw std::runtime_error("no signal " + name);
}

// The types a signal may carry. A build that gives a signal a type outside this set fails the
// check on the sample netlist.
const std::set<std::string> typedKinds{"BoolParameter", "Voltage",    "Current",    "Resistance", "Capacitance",
                                       "Inductance",    "TurnsRatio", "Time",       "PhaseShift", "Gain",
                                       "Offset",        "DutyCycle",  "SinePeriod", "Inertia",    "Friction",
                                       "Torque",        "Flux",       "Integer"};

} // namespace

// With no components the signal list holds just the control registers: four named ones and fifteen
// read-back slots, 19 in all.
TEST(DesignBuilderTest, ControlRegistersComeFirstAtFixedAddresses) {
    DesignBuild build = DesignBuilder::build("components: {}\nnets: {}\n", "");
    std::map<std::string, std::uint32_t> expected{
        {"GLB_CTRL", 0x1}, {"TIMING_CTRL", 0x2}, {"READ_BACK_CFG", 0x3}, {"TIME_LO", 0x4}};
    for (int slot = 0; slot < 15; ++slot) {
        // Slot 0 sits at 0x10 and slot 14 at 0x1E, leaving the addresses from 0x05 to 0x0F without
        // a signal.
        expected["READ_BACK_ADDRESS_" + std::to_string(slot)] = 0x10 + static_cast<std::uint32_t>(slot);
    }
    // Equal sizes rule out missing signals, given distinct names, while at() below throws for a
    // name that is not expected.
    ASSERT_EQ(build.signals.size(), expected.size());
    for (const DesignSignal& s : build.signals) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.address, expected.at(s.name));
        EXPECT_EQ(s.type, "Integer");
        EXPECT_EQ(s.defaultValue, "0");
        EXPECT_EQ(s.writable, s.name != "TIME_LO");
        EXPECT_FALSE(s.isPublic);
    }
    EXPECT_EQ(build.image.controlAddress(ostrel::ControlRole::TimeLow), 0x4u);
    // Role 30 has to be cast from a number here; it maps to 0x1E, the address of the last
    // read-back slot.
    EXPECT_EQ(build.image.controlAddress(static_cast<ostrel::ControlRole>(30)), 0x1Eu);
}

TEST(DesignBuilderTest, PortsMetersAndComponentValuesBecomeSignalsAndParameters) {
    DesignBuild build = DesignBuilder::build(ostrel_test::sampleNetlist(), "");

    const DesignSignal& resistance = signal(build, "R1.Resistance");
    EXPECT_EQ(resistance.type, "Resistance");
    EXPECT_EQ(resistance.defaultValue, "2.0");
    EXPECT_TRUE(resistance.writable);
    EXPECT_TRUE(resistance.isPublic);
    EXPECT_EQ(resistance.address, DesignBuilder::firstDesignAddress);
    // A resistance takes two registers, R and 1/R, both held with the default's encoding.
    const ostrel::ImageSignal* r = build.image.find(resistance.address);
    const ostrel::ImageSignal* conductance = build.image.find(resistance.address + 1);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(conductance, nullptr);
    EXPECT_EQ(r->kind, WaveformKind::Hold);
    // The values are scaled by 65535: 2.0 gives 131070, which is 0x1FFFE, and its inverse 0.5
    // gives 32767.5, rounded to 32768, which is 0x8000.
    EXPECT_EQ(r->params[0], 0x0001FFFEu);
    EXPECT_EQ(conductance->params[0], 0x00008000u);

    const DesignSignal& source = signal(build, "I1.Current");
    // The source starts two addresses on because the resistance before it takes two registers. A
    // change in the register count of a type moves the signals that follow.
    EXPECT_EQ(source.address, resistance.address + 2);
    EXPECT_EQ(source.type, "Current");

    const DesignSignal& meter = signal(build, "M1");
    EXPECT_EQ(meter.type, "Current");
    EXPECT_FALSE(meter.writable);
    EXPECT_TRUE(meter.isPublic);
    const ostrel::ImageSignal* reading = build.image.find(meter.address);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->kind, WaveformKind::Echo);
    // For an echo rule the first parameter is the address of the register to repeat, so the meter
    // reads whatever the current source is set to.
    EXPECT_EQ(reading->params[0], source.address);

    const DesignSignal& input = signal(build, "AI3");
    EXPECT_EQ(input.type, "Voltage");
    EXPECT_FALSE(input.writable);
    EXPECT_EQ(build.image.find(input.address)->kind, WaveformKind::Sine);
    EXPECT_EQ(signal(build, "AI3.Gain").type, "Gain");
    EXPECT_THROW(signal(build, "R1.ShowValue"), std::runtime_error);

    // Collects the registers claimed by the signals. A failed insert means that two signals
    // overlap, and the size comparison at the end shows that the image has no register that
    // belongs to no signal.
    std::set<std::uint32_t> used;
    for (const DesignSignal& s : build.signals) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(typedKinds.count(s.type), 1u);
        EXPECT_LT(s.address, 0x10000u);
        for (std::uint32_t i = 0; i < RegisterEncoding::registerCount(s.type); ++i) {
            EXPECT_TRUE(used.insert(s.address + i).second);
            EXPECT_NE(build.image.find(s.address + i), nullptr);
        }
    }
    EXPECT_EQ(used.size(), build.image.signals.size());
}

TEST(DesignBuilderTest, EveryKindOfComponentGetsNamesThatDoNotCollide) {
    // Two digital inputs share port 7, and one component takes the name of a control register, so
    // both kinds of name clash occur in one netlist.
    std::string netlist = "components:\n"
                          "  \"\":\n    type: DigitalInput\n    attributes:\n      Port: 7\n"
                          "  ? \"\"\n  : type: DigitalInput\n    attributes:\n      Port: 7\n"
                          "  ? \"\"\n  : type: DigitalOutput\n    attributes:\n      Port: -1\n"
                          "  GLB_CTRL:\n    type: VoltageAC\n    attributes:\n      Amplitude: 2\n      Period: \"\"\n"
                          "      Phase: 90\n"
                          "  P1:\n    type: PWM\n    attributes:\n      Period: 0.001\n      DutyCycle: 0.5\n"
                          "  M2:\n    type: CurrentMeasurement\n    attributes: {}\n"
                          "  D1:\n    type: DCMotor\n    attributes:\n      J: \"\"\n      T: \"\"\n"
                          "  B1:\n    type: Block\n    attributes:\n      FileName: a.v\n      Content: \"module\"\n";
    DesignBuild build = DesignBuilder::build(netlist, "");
    EXPECT_EQ(signal(build, "DI7").type, "BoolParameter");
    // The later of two equal names gets the suffix _2, and the first keeps the plain one.
    EXPECT_EQ(signal(build, "DI7_2").type, "BoolParameter");
    EXPECT_EQ(signal(build, "DO_1").defaultValue, "false");
    // The control register has the name already, so the component is renamed as a whole and its
    // attributes follow under the new prefix. The register itself stays at 0x1, as checked below.
    EXPECT_EQ(signal(build, "GLB_CTRL_2.Amplitude").type, "Voltage");
    EXPECT_EQ(signal(build, "GLB_CTRL_2.Period").type, "SinePeriod");
    EXPECT_EQ(signal(build, "GLB_CTRL_2.Period").defaultValue, "1.0");
    EXPECT_EQ(signal(build, "GLB_CTRL_2.Phase").type, "PhaseShift");
    EXPECT_EQ(signal(build, "P1.Period").type, "Time");
    EXPECT_EQ(signal(build, "P1.DutyCycle").type, "DutyCycle");
    EXPECT_EQ(signal(build, "D1.J").type, "Inertia");
    EXPECT_EQ(signal(build, "D1.J").defaultValue, "1.0");
    EXPECT_EQ(signal(build, "D1.T").defaultValue, "0.0");
    // This netlist has no current source to echo, and the meter gets a sine of its own, unlike M1
    // in the sample netlist.
    EXPECT_EQ(build.image.find(signal(build, "M2").address)->kind, WaveformKind::Sine);
    EXPECT_EQ(signal(build, "GLB_CTRL").address, 0x1u);
    // The block contributes no signals, so its name must not turn up anywhere in the list.
    for (const DesignSignal& s : build.signals) {
        EXPECT_EQ(s.name.find("B1"), std::string::npos) << s.name;
    }
}

// The unit's stream carries no bit 0 (it marks the start of a frame). Every signal the unit produces must read the
// same through the stream as the unit holds it: a digital port high is high on the host too.
TEST(DesignBuilderTest, WhatTheUnitProducesReadsTheSameThroughItsStream) {
    const std::string netlist = "components:\n"
                                "  ? \"\"\n  : type: DigitalInput\n    attributes:\n      Port: 1\n"
                                "  ? \"\"\n  : type: DigitalOutput\n    attributes:\n      Port: 2\n"
                                "  ? \"\"\n  : type: AnalogInput\n    attributes:\n      Port: 3\n"
                                "  ? \"\"\n  : type: AnalogOutput\n    attributes:\n      Port: 4\n"
                                "  M1:\n    type: CurrentMeasurement\n    attributes: {}\n";
    const DesignBuild build = DesignBuilder::build(netlist, "");
    // Stands in for reading other registers, which sampleSignal() asks for as an argument; it
    // answers zero for any address.
    const auto noRegister = [](std::uint32_t) { return 0u; };
    AddressedParameterFactory factory;
    for (const char* name : {"DI1", "DO2", "AI3", "AO4", "M1"}) {
        const DesignSignal& produced = signal(build, name);
        const ostrel::ImageSignal* rule = build.image.find(produced.address);
        ASSERT_NE(rule, nullptr) << name;
        const std::uint32_t period = rule->params[2];
        std::set<double> seen;
        for (std::uint32_t k = 0; k < 16; ++k) {
            // Takes sixteen points spread over one period, starting one count in. The division
            // comes first and drops the remainder: a period of 1600 would give 1, 101, 201 and so
            // on up to 1501.
            const std::uint32_t raw = ostrel::sampleSignal(*rule, period / 16 * k + 1, noRegister);
            const auto frame = ostrel::platform::makeSampleFrame(1, {raw});
            std::uint32_t streamed = 0;
            // The first sample lies four bytes into the frame. Copying the bytes avoids reading
            // the buffer through a pointer that may not be aligned for a 32-bit value.
            std::memcpy(&streamed, frame.data() + 4, 4);
            auto held = factory.createAddressedParameter(produced.type, static_cast<int>(produced.address));
            auto received = factory.createAddressedParameter(produced.type, static_cast<int>(produced.address));
            held->fastRead(Register{produced.address, raw});
            received->fastRead(Register{produced.address, streamed});
            // Losing bit 0 shifts a voltage by at most 1/65535, about 0.000015, which the
            // tolerance allows. A digital port that kept its level in bit 0 alone would be off by
            // a whole 1.
            EXPECT_NEAR(received->getDouble(), held->getDouble(), 1e-4) << name << " at " << k;
            seen.insert(held->getDouble());
        }
        // A signal that stayed constant could pass the comparison without showing much, so it must
        // take at least two values; a digital one must take both levels.
        EXPECT_GT(seen.size(), 1u) << name << " changes over its period";
        if (produced.type == "BoolParameter") {
            EXPECT_EQ(seen, (std::set<double>{0.0, 1.0})) << name;
        }
    }
}

TEST(DesignBuilderTest, TheInterfaceDescriptionReadsBackAsWritten) {
    DesignBuild build = DesignBuilder::build(ostrel_test::sampleNetlist(), "HIGH_PERFORMANCE");
    YAML::Node root = YAML::Load(build.interfaceYaml);
    EXPECT_EQ(root["build_mode"].as<std::string>(), "HIGH_PERFORMANCE");
    YAML::Node translators = root["translators"];
    ASSERT_TRUE(translators.IsSequence());
    ASSERT_EQ(translators.size(), build.signals.size());
    // The translators are compared by position, so the description must keep the order of the
    // signal list.
    for (std::size_t i = 0; i < build.signals.size(); ++i) {
        const DesignSignal& s = build.signals[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(translators[i]["name"].as<std::string>(), s.name);
        EXPECT_EQ(translators[i]["type"].as<std::string>(), s.type);
        EXPECT_EQ(translators[i]["address"].as<int>(), static_cast<int>(s.address));
        EXPECT_EQ(translators[i]["default_value"].as<std::string>(), s.defaultValue);
        EXPECT_EQ(translators[i]["w"].as<bool>(), s.writable);
        EXPECT_EQ(translators[i]["public"].as<bool>(), s.isPublic);
    }
    // Reading the address back as a number would accept decimal too, so the written form, four
    // hexadecimal digits with this indent, is checked in the text itself.
    EXPECT_THAT(build.interfaceYaml, testing::HasSubstr("    address: 0x0100\n"));
    EXPECT_EQ(ostrel::DeviceImage::decode(build.imageBytes), build.image);
    // This build uses another mode than the one above, yet gives the same bytes: the image depends
    // on the netlist, not on the mode, and building again does not change it.
    EXPECT_EQ(DesignBuilder::build(ostrel_test::sampleNetlist(), "").imageBytes, build.imageBytes);
}

TEST(DesignBuilderTest, NetlistsThatCannotBeReadAreRefusedWithTheirReason) {
    struct Case {
        const char* netlist;
        const char* message;
    };
    // The cases go from the outside in: YAML that does not parse, a wrong top level, missing or
    // misshapen components, then a bad component, type and attributes. The messages for a
    // component name R1, so that its place in the netlist can be found.
    for (const Case& c :
         {Case{"components: [", "not valid YAML"}, Case{"just text", "top level"}, Case{"nets: {}\n", "no components"},
          Case{"components:\n  - R1\n", "not a map"}, Case{"components:\n  R1: 5\n", "R1 is not a map"},
          Case{"components:\n  R1:\n    type: [a]\n", "type of component R1"},
          Case{"components:\n  R1:\n    type: Resistor\n    attributes: [1]\n", "attributes"}}) {
        SCOPED_TRACE(c.netlist);
        try {
            DesignBuilder::build(c.netlist, "");
            ADD_FAILURE() << "accepted";
        } catch (const BuildError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
}

TEST(DesignBuilderTest, APortNumberIsReadOnlyWithinTheRangeOfAnInteger) {
    struct Case {
        const char* port;
        const char* name; // the input's signal; empty when the netlist is refused
    };
    // A fraction is cut off, so 3.7 gives AI3. Negative ports within range share the name AI_1,
    // and so does text that is not a number. The limits of a 32-bit integer are accepted, but
    // 2147483648, one above, is refused, as are values too large for a double, nan and infinity.
    for (const Case& c : {Case{"3", "AI3"}, Case{"3.7", "AI3"}, Case{"2147483647", "AI2147483647"}, Case{"-1", "AI_1"},
                          Case{"-2147483648", "AI_1"}, Case{"off", "AI_1"}, Case{"1e10", ""}, Case{"-1e10", ""},
                          Case{"2147483648", ""}, Case{"1e400", ""}, Case{"nan", ""}, Case{"-inf", ""}}) {
        SCOPED_TRACE(c.port);
        std::string netlist = std::string("components:\n  \"\":\n    type: AnalogInput\n    attributes:\n"
                                          "      Port: \"") +
                              c.port + "\"\n";
        if (*c.name != '\0') {
            EXPECT_EQ(signal(DesignBuilder::build(netlist, ""), c.name).type, "Voltage");
            continue;
        }
        try {
            DesignBuilder::build(netlist, "");
            ADD_FAILURE() << "accepted";
        } catch (const BuildError& e) {
            // The message quotes the port as the netlist spells it, 1e10 for example, not as a
            // converted number.
            EXPECT_THAT(e.what(),
                        testing::HasSubstr(std::string("Port ") + c.port + " of AnalogInput is out of range"));
        }
    }
}

TEST(DesignBuilderTest, ADesignTooLargeForTheUnitIsRefused) {
    std::string netlist = "components:\n";
    // A resistor takes two registers, so 33000 of them need 66000, more than the 65536 addresses
    // below 0x10000. At one register each they would still fit.
    for (int i = 0; i < 33000; ++i) {
        netlist += "  R" + std::to_string(i) + ":\n    type: Resistor\n    attributes:\n      Resistance: 1\n";
    }
    try {
        DesignBuilder::build(netlist, "");
        ADD_FAILURE() << "accepted";
    } catch (const BuildError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("more registers than the unit has"));
    }
}

TEST(RegisterEncodingTest, DefaultsAreEncodedAsTheUnitHoldsThem) {
    struct Case {
        std::string type;
        std::string text;
        // The registers in address order: for a resistance of 1000, first 65535000, which is
        // 0x03E7FC18, then the inverse, 65.535 rounded to 66, which is 0x42.
        std::vector<std::uint32_t> raw;
    };
    const std::vector<Case> cases{
        {"Voltage", "1", {0x0000FFFF}},
        {"Voltage", "-1", {0xFFFF0001}},
        {"Voltage", "0.5", {0x00008000}},
        {"Capacitance", "0.001", {0x0000A7C4}},
        {"Time", "0.001", {0x000186A0}},
        {"PhaseShift", "90", {0x00004000}},
        {"Resistance", "1000", {0x03E7FC18, 0x00000042}},
        {"SinePeriod", "0.02", {0x000034B5, 0x001E8480}},
        {"BoolParameter", "true", {1}},
        {"Integer", "42", {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.text);
        auto raw = RegisterEncoding::encode(c.type, c.text);
        // The optional must hold a value before it is dereferenced, so an empty one ends the test
        // here.
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(*raw, c.raw);
    }
    // Values that cannot be held give an empty result, not an exception. 40000 volts times 65535
    // is about 2.62 billion, beyond the 2147483647 that a signed register can hold. The others are
    // a zero capacitance, a negative duty cycle, text that is no number, a word other than true
    // for a boolean, and a type that does not exist.
    for (const auto& [type, text] : std::vector<std::pair<std::string, std::string>>{{"Voltage", "40000"},
                                                                                     {"Capacitance", "0"},
                                                                                     {"DutyCycle", "-0.1"},
                                                                                     {"Voltage", "abc"},
                                                                                     {"BoolParameter", "yes"},
                                                                                     {"Unknown", "1"}}) {
        EXPECT_FALSE(RegisterEncoding::encode(type, text).has_value()) << type << " " << text;
    }
}
