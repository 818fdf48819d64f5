/*
 * Checks how a boolean and an unsigned integer parameter, each bound to one register address, take
 * a value as user text, as a number or as registers read back. After an input the tests compare
 * the stored value as text, as a double and, in the text tables, as the register it would write,
 * so these views must agree. The text tables build a new parameter for each row, while the other
 * tests carry one parameter from step to step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/parameters/registered/BoolParameter.h"
#include "model/parameters/registered/IntegerParameter.h"

TEST(BoolParameter, AcceptsTheFourWordsInAnyCase) {
    const struct {
        const char* text;
        bool ok;
        const char* shown;
    } cases[] = {
        {"TRUE", true, "true"}, {"1", true, "true"}, {"False", true, "false"}, {"0", true, "false"},
        {"yes", false, "true"}, {"", false, "true"}, {"true ", false, "true"}, {"10", false, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ostrel::BoolParameter p(3);
        // Starts from true, so a refused text that must leave the value alone shows "true", while
        // an accepted "0" has to change it.
        p.set(1.0);
        EXPECT_EQ(p.setAndCheck(c.text), (ParameterCheckResult{c.ok ? "" : "Value error", c.ok}));
        EXPECT_EQ(p.getString(), c.shown);
        EXPECT_EQ(p.getDouble(), std::string(c.shown) == "true" ? 1.0 : 0.0);
        EXPECT_EQ(p.generateRegisters(), (std::vector<Register>{{3, std::string(c.shown) == "true" ? 1u : 0u}}));
    }
}

TEST(BoolParameter, NumbersAndReadBack) {
    ostrel::BoolParameter p(3);
    EXPECT_EQ(p.getString(), "false");
    EXPECT_EQ(p.name, "");
    EXPECT_TRUE(p.set(0.5));
    EXPECT_EQ(p.getString(), "true");
    EXPECT_TRUE(p.set(0.0));
    EXPECT_EQ(p.getString(), "false");
    // NaN is not equal to zero, so it counts as true just as 0.5 does.
    EXPECT_TRUE(p.set(std::nan("")));
    EXPECT_EQ(p.getString(), "true");

    // A boolean signal follows the unit: nonzero is true; other addresses are ignored.
    p.fastRead(Register{3, 0});
    EXPECT_EQ(p.getDouble(), 0.0);
    p.fastRead(Register{4, 1});
    EXPECT_EQ(p.getDouble(), 0.0);
    p.read({Register{3, 7}});
    EXPECT_EQ(p.getDouble(), 1.0);
    EXPECT_TRUE(p.getOptions().empty());
}

// Text is read as a signed 32-bit number up to the first character that does not fit. The range
// check comes before negative numbers become 0: "-7" is accepted as 0, but "-2147483649" is
// refused.
TEST(IntegerParameter, TextTable) {
    const struct {
        const char* text;
        bool ok;
        std::uint32_t value;
    } cases[] = {
        {"42", true, 42},
        {"-7", true, 0},
        {"12abc", true, 12},
        {"  +5", true, 5},
        {"2147483647", true, 2147483647u},
        {"abc", false, 0},
        {"", false, 0},
        {"3000000000", false, 0},
        {"-2147483649", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ostrel::IntegerParameter p(9);
        p.set(99.0);
        // A rejection carries no message and resets the value.
        EXPECT_EQ(p.setAndCheck(c.text), (ParameterCheckResult{"", c.ok}));
        EXPECT_EQ(p.getDouble(), static_cast<double>(c.value));
        EXPECT_EQ(p.getString(), std::to_string(c.value));
        EXPECT_EQ(p.generateRegisters(), (std::vector<Register>{{9, c.value}}));
    }
}

// Unlike setAndCheck, set with bad text leaves the 17 in place. Numbers have a wider range than
// text: 3000000000.0 is kept, 5e10 stops at 4294967295, and 7.9 loses its fraction.
TEST(IntegerParameter, SetKeepsTheValueOnBadTextAndClampsNumbers) {
    ostrel::IntegerParameter p(9);
    ASSERT_TRUE(p.set(std::string("17")));
    EXPECT_FALSE(p.set(std::string("abc")));
    EXPECT_FALSE(p.set(std::string("3000000000")));
    EXPECT_EQ(p.getDouble(), 17.0);

    const struct {
        double x;
        std::uint32_t value;
    } cases[] = {{3000000000.0, 3000000000u}, {5e10, 4294967295u}, {-3, 0}, {7.9, 7}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(p.set(c.x));
        EXPECT_EQ(p.getString(), std::to_string(c.value)) << c.x;
    }
}

TEST(IntegerParameter, TakesRegistersOfItsAddressInOrder) {
    ostrel::IntegerParameter p(9);
    // The last register at address 9 wins over the 5, and its bits count as unsigned, not as -1.
    p.read({Register{9, 5}, Register{8, 6}, Register{9, 0xFFFFFFFF}});
    EXPECT_EQ(p.getString(), "4294967295");
    p.fastRead(Register{10, 1});
    EXPECT_EQ(p.getDouble(), 4294967295.0);
    p.fastRead(Register{9, 1});
    EXPECT_EQ(p.getDouble(), 1.0);
}
