/*
 * Checks parameters that store one quantity in two neighbouring registers, each element with its
 * own form and rounding of the value. Setting a number changes both elements or, if either refuses
 * it, neither. setAndCheck, read and fastRead reach the first element alone, and getDouble answers
 * from it, so the two can drift apart; the tests therefore compare the list of element values
 * rather than one number.
 */
#include <gtest/gtest.h>

#include <optional>

#include "model/parameters/registered/MultiRegisterQuantities.h"

namespace {

std::vector<double> values(const ostrel::MultiParam& p) {
    std::vector<double> result;
    for (const auto& element : p.elements()) {
        result.push_back(element.getDouble());
    }
    return result;
}

} // namespace

TEST(MultiParam, ElementsOfBothKinds) {
    const ostrel::Resistance r(12);
    ASSERT_EQ(r.elements().size(), 2u);
    EXPECT_EQ(r.elements()[0].address, 12);
    EXPECT_EQ(r.elements()[1].address, 13);
    // The second element holds 1/R, so its smallest resistance comes from the largest raw word:
    // 4294967295 / 65535 = 65537, and 1/65537 is about 1.5259e-5.
    EXPECT_EQ(r.elements()[1].getMin(), 1.5258556235409006e-5);
    EXPECT_EQ(r.name, "u");
    EXPECT_FALSE(r.isInverted());
    EXPECT_TRUE(r.getOptions().empty());

    const ostrel::SinePeriod sine(20, 1e-8);
    ASSERT_EQ(sine.elements().size(), 2u);
    // Both scales follow from the 1e-8 passed in: 2*pi * 1e-8 * 65535 here and 1 / (1e-8 * 65535)
    // for the second element. The second thus counts steps of 1e-8, and 4294967295 of them end at
    // 42.94967295.
    EXPECT_EQ(sine.elements()[0].getScale(), 0.004117811154766286);
    EXPECT_EQ(sine.elements()[1].getScale(), 1525.9021896696422);
    EXPECT_EQ(sine.elements()[0].getMin(), 6.283185307179586e-8);
    EXPECT_EQ(sine.elements()[1].getMax(), 42.94967295);
    EXPECT_EQ(sine.name, "u");
}

// Worked for a resistance of 1000: the first register takes 1000 * 65535 = 65535000 = 0x03E7FC18
// exactly. The second takes 65535 / 1000 = 65.535, rounded to 66 = 0x42, which reads back as 65535
// / 66 = 992.95.
TEST(MultiParam, SetWritesEveryFormOfTheValue) {
    const struct {
        bool sine;
        double x;
        double value0;
        double value1;
        std::optional<std::uint32_t> reg0;
        std::uint32_t reg1;
        const char* shown;
    } cases[] = {
        {false, 1.0, 1.0, 1.0, 0x0000FFFF, 0x0000FFFF, "1.0"},
        {false, 0.5, 0.5000076295109483, 0.5, 0x00008000, 0x0001FFFE, "0.50"},
        {false, 1000, 1000.0, 992.9545454545454, 0x03E7FC18, 0x00000042, "1000.0"},
        {true, 0.02, 0.020000055882873232, 0.02, 0x000034B5, 0x001E8480, "20.00e-3"},
        {true, 0.001, 0.0009999990885219004, 0.001, std::nullopt, 0x000186A0, "1000.00e-6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x));
        std::unique_ptr<ostrel::MultiParam> p;
        if (c.sine) {
            p = std::make_unique<ostrel::SinePeriod>(12, 1e-8);
        } else {
            p = std::make_unique<ostrel::Resistance>(12);
        }
        EXPECT_TRUE(p->set(c.x));
        EXPECT_EQ(values(*p), (std::vector<double>{c.value0, c.value1}));
        const auto registers = p->generateRegisters();
        ASSERT_EQ(registers.size(), 2u);
        EXPECT_EQ(registers[0].address, 12u);
        EXPECT_EQ(registers[1].address, 13u);
        if (c.reg0) {
            EXPECT_EQ(registers[0].value, *c.reg0);
        }
        EXPECT_EQ(registers[1].value, c.reg1);
        EXPECT_EQ(p->getString(), c.shown);
        EXPECT_EQ(p->getDouble(), c.value0);
    }
}

// A resistance of 0 suits the first element but not the second, so the first must not keep it. A
// period of 50 would need 50 / 1e-8 = 5000000000 steps, over the 4294967295 a register holds.
TEST(MultiParam, AValueAnyElementRejectsChangesNoElement) {
    const struct {
        bool sine;
        const char* text;
        std::optional<double> x;
    } cases[] = {
        {false, "0", 0.0},            // the conductance cannot be infinite
        {false, "100000", 100000.0},  // above the resistance register
        {true, "50", 50.0},           // more steps than the step counter holds
        {false, "abc", std::nullopt}, // not a number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<ostrel::MultiParam> p;
        if (c.sine) {
            p = std::make_unique<ostrel::SinePeriod>(12, 1e-8);
        } else {
            p = std::make_unique<ostrel::Resistance>(12);
        }
        ASSERT_TRUE(p->set(0.02));
        const auto before = values(*p);
        const auto registersBefore = p->generateRegisters();
        EXPECT_FALSE(p->set(std::string(c.text)));
        if (c.x) {
            EXPECT_FALSE(p->set(*c.x));
        }
        EXPECT_EQ(values(*p), before);
        EXPECT_EQ(p->generateRegisters(), registersBefore);
    }
}

TEST(MultiParam, SetAndCheckAndReadGoThroughTheFirstElementOnly) {
    ostrel::Resistance r(12);
    ASSERT_TRUE(r.set(2.0));
    // Half of 65535 is 32767.5, which rounds to 32768 and reads back as 65535 / 32768, a little
    // under 2. The value is therefore captured rather than written as 2.0.
    const double conductance = r.elements()[1].getDouble(); // 1/R rounded to its register
    EXPECT_EQ(r.setAndCheck("0"), (ParameterCheckResult{"", true}));
    EXPECT_EQ(values(r), (std::vector<double>{0.0, conductance}));
    EXPECT_EQ(r.setAndCheck("x"), (ParameterCheckResult{"Format error", false}));
    EXPECT_EQ(r.setAndCheck("70000"), (ParameterCheckResult{"Updated to available resolution", false}));

    // Address 13 belongs to the second element, yet neither fastRead here nor read below passes
    // the word on to it.
    r.fastRead(Register{13, 0x0000FFFF});
    EXPECT_EQ(values(r), (std::vector<double>{0.0, conductance}));
    r.fastRead(Register{12, 0x0000FFFF});
    EXPECT_EQ(values(r), (std::vector<double>{1.0, conductance}));
    r.read({Register{12, 0x0001FFFE}, Register{13, 1}});
    EXPECT_EQ(values(r), (std::vector<double>{2.0, conductance}));
}

TEST(MultiParam, NeedsAnElement) {
    EXPECT_THROW(ostrel::MultiParam({}), std::invalid_argument);
}
