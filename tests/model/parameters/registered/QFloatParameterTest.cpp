/*
 * Pins down how a single 32-bit register stands for a real number. The raw word, signed or
 * unsigned by kind, is divided by 65535; the result is then divided by the kind's scale or, for
 * inverted kinds, the scale is divided by it. Setting runs this path backwards, rounds to a whole
 * raw word and keeps the decoded result, so getDouble gives what the register can hold. Setting
 * and read check the range first, while fastRead skips that check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "model/parameters/registered/UnitQuantities.h"

namespace {

using ostrel::QFloatParameter;

constexpr int address = 7;

// Lets the tables name kinds as text. Only the chosen entry builds an object, and a name missing
// from the map makes at() throw std::out_of_range.
std::unique_ptr<QFloatParameter> makeKind(const std::string& kind) {
    const std::map<std::string, std::function<std::unique_ptr<QFloatParameter>()>> kinds{
        {"Voltage", [] { return std::make_unique<ostrel::Voltage>(address); }},
        {"Current", [] { return std::make_unique<ostrel::Current>(address); }},
        {"Capacitance", [] { return std::make_unique<ostrel::Capacitance>(address); }},
        {"Inductance", [] { return std::make_unique<ostrel::Inductance>(address); }},
        {"TurnsRatio", [] { return std::make_unique<ostrel::TurnsRatio>(address); }},
        {"Time", [] { return std::make_unique<ostrel::Time>(address); }},
        {"PhaseShift", [] { return std::make_unique<ostrel::PhaseShift>(address); }},
        {"Gain", [] { return std::make_unique<ostrel::Gain>(address); }},
        {"Offset", [] { return std::make_unique<ostrel::Offset>(address); }},
        {"DutyCycle", [] { return std::make_unique<ostrel::DutyCycle>(address); }},
        {"Inertia", [] { return std::make_unique<ostrel::Inertia>(address); }},
        {"Friction", [] { return std::make_unique<ostrel::Friction>(address); }},
        {"Torque", [] { return std::make_unique<ostrel::Torque>(address); }},
        {"Flux", [] { return std::make_unique<ostrel::Flux>(address); }},
    };
    return kinds.at(kind)();
}

// Also checks that the parameter yields one register, at address 7. EXPECT_EQ doesn't stop the
// test, so at(0) is used to throw on an empty list instead of reading past its end.
std::uint32_t registerValue(const QFloatParameter& p) {
    const auto registers = p.generateRegisters();
    EXPECT_EQ(registers.size(), 1u);
    EXPECT_EQ(registers.at(0).address, 7u);
    return registers.at(0).value;
}

// Upper limit of the inverted kinds, where a raw word of 0 means the scale divided by zero.
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(QFloatParameter, KindsCarryTheirUnitSymbolScaleModeAndRange) {
    const struct {
        const char* kind;
        const char* name;
        const char* unit;
        double scale;
        bool inverted;
        bool isSigned;
        double min;
        double max;
    } cases[] = {
        {"Voltage", "V", "u", 1, false, true, -32768.49999237049, 32768.49999237049},
        {"Current", "A", "A", 1, false, true, -32768.49999237049, 32768.49999237049},
        {"Capacitance", "F", "u", 0.00065535, true, false, 9.999694828875291e-9, kInf},
        {"Inductance", "H", "u", 0.00065535, true, false, 9.999694828875291e-9, kInf},
        {"TurnsRatio", "u", "u", 1, false, false, 0, 65537},
        {"Time", "s", "u", 1525.9021896696422, false, false, 0, 42.94967295},
        {"PhaseShift", "deg", "u", 0.002777777777777778, false, true, -11796659.997253375, 11796659.997253375},
        {"Gain", "u", "u", 1, false, true, -32768.49999237049, 32768.49999237049},
        {"Offset", "u", "u", 1, false, true, -32768.49999237049, 32768.49999237049},
        {"DutyCycle", "u", "u", 1, false, false, 0, 65537},
        {"Inertia", "Kg\u00b7m^2", "u", 0.00065535, true, false, 9.999694828875291e-9, kInf},
        {"Friction", "N\u00b7m\u00b7s/rad", "u", 1, false, false, 0, 65537},
        {"Torque", "N\u00b7m", "u", 1, false, true, -32768.49999237049, 32768.49999237049},
        {"Flux", "Wb/rad", "u", 1, false, true, -32768.49999237049, 32768.49999237049},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto p = makeKind(c.kind);
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->getUnit(), c.unit);
        EXPECT_EQ(p->getScale(), c.scale);
        EXPECT_EQ(p->isInverted(), c.inverted);
        EXPECT_EQ(p->isSignedRegister(), c.isSigned);
        EXPECT_EQ(p->getMin(), c.min);
        EXPECT_EQ(p->getMax(), c.max);
        // A new parameter holds 0 even where the kind's minimum is above it, as for Capacitance.
        EXPECT_EQ(p->getDouble(), 0.0);
        EXPECT_TRUE(p->getOptions().empty());
    }
}

TEST(QFloatParameter, AcceptedTextIsRoundedToTheRegisterAndEncoded) {
    const struct {
        const char* kind;
        const char* text;
        double value;
        const char* shown;
        std::uint32_t reg;
    } cases[] = {
        {"Voltage", "1", 1.0, "1.0", 0x0000FFFF},
        {"Voltage", "-1", -1.0, "-1.0", 0xFFFF0001},
        {"Voltage", "0.5", 0.5000076295109483, "0.50", 0x00008000},
        {"Voltage", "-0.5", -0.49999237048905165, "-0.50", 0xFFFF8001},
        {"Voltage", "1.5V", 1.5000076295109483, "1.50", 0x00017FFF},
        {"Voltage", "32768.49999237049", 32768.49999237049, "32.77e3", 0x7FFFFFFF},
        {"Voltage", "-32768.49999237049", -32768.49999237049, "-32768.50", 0x80000001},
        {"Voltage", "1e-6", 0.0, "0.0", 0x00000000},
        {"Voltage", " 0x10", 16.0, "16.0", 0x000FFFF0},
        {"Capacitance", "0.001", 0.0010000084346186086, "1.00e-3", 0x0000A7C4},
        {"Capacitance", "1", 0.998799122093023, "1.00", 0x0000002B},
        {"Capacitance", "1e-8", 1e-08, "10.0e-9", 0xFFFE0001},
        {"Capacitance", "1e10", kInf, "inf", 0x00000000},
        {"Time", "0.001", 0.001, "1.0e-3", 0x000186A0},
        {"Time", "0.02", 0.02, "20.0e-3", 0x001E8480},
        {"PhaseShift", "90", 90.0013733119707, "90.00", 0x00004000},
        {"PhaseShift", "-90", -90.0013733119707, "-90.00", 0xFFFFC000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.text);
        auto p = makeKind(c.kind);
        EXPECT_EQ(p->setAndCheck(c.text), (ParameterCheckResult{"", true}));
        EXPECT_EQ(p->getDouble(), c.value);
        EXPECT_EQ(p->getString(), c.shown);
        EXPECT_EQ(registerValue(*p), c.reg);
    }
}

// The sign decides the form: 1500.5 is shortened to 1.50e3, but -1500.5 is written out in full.
TEST(QFloatParameter, NegativeValuesNeverGetASuffix) {
    ostrel::Voltage v(7);
    v.setAndCheck("1500.5");
    EXPECT_EQ(v.getString(), "1.50e3");
    v.setAndCheck("-1500.5");
    EXPECT_EQ(v.getString(), "-1500.50");
    v.setAndCheck("-1500");
    EXPECT_EQ(v.getString(), "-1500.0");
}

// Two kinds of refusal are told apart. Text that yields no usable double, including 1e400 and
// 1e-400, which lie beyond a double's range, is a format error; a number outside the kind's
// limits, or nan, gets the resolution message. The limit is tight: 32768.5 is refused though
// 32768.49999237049 is accepted.
TEST(QFloatParameter, RejectedTextKeepsTheValue) {
    const struct {
        const char* kind;
        const char* text;
        const char* message;
    } cases[] = {
        {"Voltage", "abc", "Format error"},
        {"Voltage", "", "Format error"},
        {"Voltage", "1e-400", "Format error"},
        {"Voltage", "1e400", "Format error"},
        {"Voltage", "32768.5", "Updated to available resolution"},
        {"Voltage", "nan", "Updated to available resolution"},
        {"Capacitance", "0", "Updated to available resolution"},
        {"Capacitance", "-1", "Updated to available resolution"},
        {"Time", "42.95", "Updated to available resolution"},
        {"DutyCycle", "-0.1", "Updated to available resolution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.text + "'");
        auto p = makeKind(c.kind);
        // The start value must be in range for the kind and differ from the 0 of a new object, or
        // a reset to 0 would go unnoticed.
        ASSERT_TRUE(p->set(p->isInverted() ? 0.5 : 0.25));
        const double before = p->getDouble();
        EXPECT_EQ(p->setAndCheck(c.text), (ParameterCheckResult{c.message, false}));
        EXPECT_FALSE(p->set(std::string(c.text)));
        EXPECT_EQ(p->getDouble(), before);
    }
}

// Dividing the scale by 0 gives infinity, which no raw word can hold, so a fresh 0 needs an
// encoding of its own. It shares the word 0 with an infinite value, and decoding that word gives
// infinity, not 0.
TEST(QFloatParameter, NewInvertedKindEncodesZero) {
    EXPECT_EQ(registerValue(ostrel::Capacitance(7)), 0u);
    EXPECT_EQ(ostrel::Capacitance(7).getString(), "0.0");
}

TEST(QFloatParameter, RegistersAfterSetAreThoseDiscretizeComputed) {
    for (const char* kind : {"Voltage", "Capacitance", "Time", "PhaseShift", "Friction"}) {
        auto p = makeKind(kind);
        for (double x : {-123.456, -0.3, 1e-7, 0.0123, 0.7, 3.3, 41.9, 999.5}) {
            // Negative numbers are out of range for the unsigned and inverted kinds, and 999.5 is
            // for Time.
            if (!p->rangeOk(x)) {
                continue;
            }
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(x));
            ASSERT_TRUE(p->set(x));
            const double discrete = p->discretize(x);
            EXPECT_EQ(p->getDouble(), discrete);
            const std::uint32_t reg = registerValue(*p);
            // Exact equality holds because both sides decode the same whole raw word. Capacitance
            // at 999.5 rounds to word 0, so infinity is compared too, and read has to accept it.
            EXPECT_EQ(p->std_to_real(p->bin_to_std(reg)), discrete);
            // Reading the register back gives the same value again.
            auto other = makeKind(kind);
            other->read({Register{7, reg}});
            EXPECT_EQ(other->getDouble(), discrete);
        }
    }
}

TEST(QFloatParameter, ReadRangeChecksWhileFastReadStoresAnything) {
    ostrel::Voltage v(7);
    v.set(2.0);
    // 0x80000000 maps just below the signed range.
    v.read({Register{7, 0x80000000u}});
    EXPECT_EQ(v.getDouble(), 2.0);
    v.fastRead(Register{7, 0x80000000u});
    // As a signed word this is -2147483648, one step beyond the lower limit of -2147483647 /
    // 65535.
    EXPECT_EQ(v.getDouble(), -2147483648.0 / 65535.0);
}

TEST(QFloatParameter, RegistersOfOtherAddressesAreIgnoredAndTheLastMatchWins) {
    ostrel::Voltage v(7);
    v.fastRead(Register{8, 0x0000FFFFu});
    EXPECT_EQ(v.getDouble(), 0.0);
    // The word 0x0001FFFE is 131070, or 2.0; it replaces the 1.0 earlier in the list.
    v.read({Register{7, 0x0000FFFFu}, Register{6, 0x00020000u}, Register{7, 0x0001FFFEu}, Register{8, 5u}});
    EXPECT_EQ(v.getDouble(), 2.0);
    // An address above the int range never matches a parameter.
    ostrel::Voltage low(0);
    low.fastRead(Register{0x80000000u, 0x0000FFFFu});
    EXPECT_EQ(low.getDouble(), 0.0);
}

TEST(QFloatParameter, DiagnosticHelpers) {
    ostrel::Voltage v(7);
    // The argument is a raw word given as a double: 4294901761 is 0xFFFF0001, which a signed kind
    // takes as -65535.
    EXPECT_EQ(v.xxxbin_to_std(65535.0), 1.0);
    EXPECT_EQ(v.xxxbin_to_std(4294901761.0), -1.0);
    v.set(1.0);
    EXPECT_EQ(v.xgetString(), "1.0");
    v.set(0.5);
    // Shows the rounding that getString hides: 0.5 is kept as 32768 / 65535 = 0.5000076.
    EXPECT_EQ(v.xgetString(), "0.500008");
}
