/*
 * Checks that a type name gives the right parameter class. AddressedParameterFactory takes a name
 * and a register address, while ParameterFactory is built on a project spec, takes a name and a
 * sheet, and also makes the text and choice kinds. In both, a name that matches no kind gives a
 * boolean parameter. The tests compare the type of the created object, then its unit, first text
 * or registers.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "model/parameters/ParameterFactory.h"
#include "model/parameters/choice/HierarchicalSheet.h"
#include "model/parameters/choice/IOPort.h"
#include "model/parameters/choice/Signal.h"
#include "model/parameters/registered/BoolParameter.h"
#include "model/parameters/registered/IntegerParameter.h"
#include "model/parameters/registered/MultiRegisterQuantities.h"
#include "model/parameters/registered/UnitQuantities.h"
#include "model/parameters/text/FileName.h"
#include "model/parameters/text/HierarchicalPinName.h"
#include "model/parameters/text/ItemName.h"
#include "model/parameters/text/LabelName.h"
#include "model/parameters/text/Range.h"
#include "model/parameters/text/TimeSpan.h"

namespace {

// A type_info cannot be copied, so the tables hold references to it. The object lives until the
// program ends, which keeps those references valid.
template <typename T> const std::type_info& id() {
    return typeid(T);
}

} // namespace

// The last column is the text expected in the parameter's name field, such as "V" for a voltage,
// and it is empty for booleans and integers. "ItemName" ends up as a boolean here, since this
// factory does not make the text kinds.
TEST(AddressedParameterFactory, TypeNamesGiveTheirKindAtTheAddress) {
    const struct {
        const char* type;
        const std::type_info& kind;
        const char* name;
    } cases[] = {
        {"BoolParameter", id<ostrel::BoolParameter>(), ""},
        {"Voltage", id<ostrel::Voltage>(), "V"},
        {"Current", id<ostrel::Current>(), "A"},
        {"Resistance", id<ostrel::Resistance>(), "u"},
        {"Capacitance", id<ostrel::Capacitance>(), "F"},
        {"Inductance", id<ostrel::Inductance>(), "H"},
        {"TurnsRatio", id<ostrel::TurnsRatio>(), "u"},
        {"Time", id<ostrel::Time>(), "s"},
        {"PhaseShift", id<ostrel::PhaseShift>(), "deg"},
        {"Gain", id<ostrel::Gain>(), "u"},
        {"Offset", id<ostrel::Offset>(), "u"},
        {"DutyCycle", id<ostrel::DutyCycle>(), "u"},
        {"SinePeriod", id<ostrel::SinePeriod>(), "u"},
        {"Inertia", id<ostrel::Inertia>(), "Kg\u00b7m^2"},
        {"Friction", id<ostrel::Friction>(), "N\u00b7m\u00b7s/rad"},
        {"Torque", id<ostrel::Torque>(), "N\u00b7m"},
        {"Flux", id<ostrel::Flux>(), "Wb/rad"},
        {"Integer", id<ostrel::IntegerParameter>(), ""},
        // Names are compared exactly; anything else is a boolean.
        {"voltage", id<ostrel::BoolParameter>(), ""},
        {"Voltage ", id<ostrel::BoolParameter>(), ""},
        {"", id<ostrel::BoolParameter>(), ""},
        {"ItemName", id<ostrel::BoolParameter>(), ""},
    };
    const AddressedParameterFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto p = factory.createAddressedParameter(c.type, 12);
        ASSERT_TRUE(p);
        // typeid on the smart pointer would give the pointer's own type. Through a reference to
        // the polymorphic base class it gives the class of the object that was created.
        const ostrel::Parameter& object = *p;
        EXPECT_EQ(typeid(object), c.kind);
        EXPECT_EQ(p->name, c.name);
        const auto registers = p->generateRegisters();
        // Stops before front(), which is undefined on an empty vector.
        ASSERT_FALSE(registers.empty());
        EXPECT_EQ(registers.front().address, 12u);
    }
}

// A resistance placed at 12 also fills 13, so the next free address after it is 14.
TEST(AddressedParameterFactory, MultiRegisterKindsWriteConsecutiveAddresses) {
    const AddressedParameterFactory factory;
    const auto resistance = factory.createAddressedParameter("Resistance", 12);
    const auto registers = resistance->generateRegisters();
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[1].address, 13u);

    // The sine period uses the unit's 10 ns step.
    const auto sine = factory.createAddressedParameter("SinePeriod", 20);
    // 0.02 s divided by 10 ns is 2,000,000, or 0x1E8480, which is the word expected at address 21.
    ASSERT_TRUE(sine->set(0.02));
    EXPECT_EQ(sine->generateRegisters(), (std::vector<Register>{{20, 0x000034B5}, {21, 0x001E8480}}));
}

// The third column is the text of a parameter nobody has set yet: ports start at "-1", numbers at
// zero, and a label at "Label". The last two rows are near misses of real type names and fall back
// to a boolean.
TEST(ParameterFactory, FieldTypeNamesGiveTheirKind) {
    ProjectSpec spec;
    spec.sheets["main"].name = "main";
    const struct {
        const char* type;
        const std::type_info& kind;
        const char* initial;
    } cases[] = {
        {"ItemName", id<ostrel::ItemName>(), ""},
        {"LabelName", id<ostrel::LabelName>(), "Label"},
        {"HierarchicalPinName", id<ostrel::HierarchicalPinName>(), ""},
        {"HierarchicalSheet", id<ostrel::HierarchicalSheet>(), ""},
        {"FileName", id<ostrel::FileName>(), ""},
        {"ReadOnlySignal", id<ostrel::ReadOnlySignal>(), ""},
        {"WritableSignal", id<ostrel::WritableSignal>(), ""},
        {"AIPort", id<ostrel::AIPort>(), "-1"},
        {"AOPort", id<ostrel::AOPort>(), "-1"},
        {"DIPort", id<ostrel::DIPort>(), "-1"},
        {"DOPort", id<ostrel::DOPort>(), "-1"},
        {"TimeSpan", id<ostrel::TimeSpan>(), "0.0"},
        {"Range", id<ostrel::Range>(), "0.0/0.0"},
        {"Resistance", id<ostrel::Resistance>(), "0.0"},
        {"Voltage", id<ostrel::Voltage>(), "0.0"},
        {"Integer", id<ostrel::IntegerParameter>(), "0"},
        {"BoolParameter", id<ostrel::BoolParameter>(), "false"},
        {"HierarchicalPin", id<ostrel::BoolParameter>(), "false"},
        {"itemname", id<ostrel::BoolParameter>(), "false"},
    };
    const ParameterFactory factory(spec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto p = factory.createConfigParameter(c.type, "main");
        ASSERT_TRUE(p);
        const ostrel::ConfigParameter& object = *p;
        EXPECT_EQ(typeid(object), c.kind);
        EXPECT_EQ(p->getString(), c.initial);
        // The cast gives null for kinds that do not derive from Parameter, and they skip this
        // check. The others get address 0, because createConfigParameter is not told an address.
        if (auto* registered = dynamic_cast<ostrel::Parameter*>(p.get())) {
            EXPECT_EQ(registered->address, 0);
        }
    }
}

TEST(ParameterFactory, EachParameterHoldsItsOwnCopyOfTheSpec) {
    ProjectSpec spec;
    spec.sheets["main"] = CircuitSheet{"main", {}, {}, {"R1"}};
    // The factory itself does not work on a copy: "R2" is added after this line and still reaches
    // the second parameter. The spec must therefore outlive the factory.
    const ParameterFactory factory(spec);
    auto before = factory.createConfigParameter("ItemName", "main");
    spec.sheets["main"].itemNames.insert("R2");
    auto after = factory.createConfigParameter("ItemName", "main");

    // These calls use up the first value, which an item name accepts as its own without a lookup.
    // Without them, the second parameter would take "R2" as its own name and the difference
    // between the two would not show.
    before->setAndCheck("R1");
    after->setAndCheck("R1");
    // Made before R2 existed: it does not see it. Made after: it does.
    EXPECT_TRUE(before->setAndCheck("R2").ok);
    EXPECT_EQ(after->setAndCheck("R2").message, "Name already exists");
}
