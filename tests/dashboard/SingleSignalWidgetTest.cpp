/*
 * Checks the base signal widget without any GUI: its defaults, when its callback runs, how text
 * becomes a value and how the range clamps it. A bare subclass lets each test call the setters
 * directly and read the result through the getters. Setting a value only stores it; updateEvent
 * passes the stored value on.
 */
#include "dashboard/SingleSignalWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class BareWidget : public SingleSignalWidget {
public:
    void* getShowable() override { return nullptr; }
};

TEST(SingleSignalWidget, StartsWithTheDefaultsAndReportsOnlyWithACallback) {
    BareWidget widget;
    EXPECT_EQ(widget.getSignalName(), "...");
    EXPECT_EQ(widget.getSignalUnits(), "");
    EXPECT_EQ(widget.getValue(), 0.0);
    EXPECT_EQ(widget.getMin(), 0.0);
    EXPECT_EQ(widget.getMax(), 1.0);
    EXPECT_EQ(widget.getTimeSpan(), 1.0);
    widget.updateEvent(); // no callback: nothing happens

    std::vector<double> reported;
    widget.registerCallback([&](double v) { reported.push_back(v); });
    widget.setValue(0.75);
    EXPECT_TRUE(reported.empty());
    widget.updateEvent();
    // Registering again replaces the first callback; if both stayed, the next updateEvent would
    // add 0.75 again beside -0.75.
    widget.registerCallback([&](double v) { reported.push_back(-v); });
    widget.updateEvent();
    EXPECT_EQ(reported, (std::vector<double>{0.75, -0.75}));
}

TEST(SingleSignalWidget, ValueTextsAreReadAsLeadingNumbersAndClamped) {
    struct Case {
        std::string text;
        double expected; // starting from 0.5 in [0, 1]
    };
    // 1e999 and 1e-999 do not fit a double and, like text without a leading number, leave 0.5 in
    // place.
    for (const Case& c : std::vector<Case>{
             {"0.25", 0.25},
             {"  0.75 V", 0.75},
             {"2", 1.0},
             {"-1e1", 0.0},
             {"volts", 0.5},
             {"", 0.5},
             {"1e999", 0.5},
             {"1e-999", 0.5},
             {"inf", 1.0},
         }) {
        SCOPED_TRACE(c.text);
        BareWidget widget;
        widget.setValue(0.5);
        widget.setValueStr(c.text);
        EXPECT_EQ(widget.getValue(), c.expected);
    }
    BareWidget widget;
    widget.setValueStr("nan");
    EXPECT_TRUE(std::isnan(widget.getValue()));
}

TEST(SingleSignalWidget, RangeChangesTakeEffectAtTheNextValue) {
    BareWidget widget;
    widget.setValue(1.0);
    widget.setMin(2.0);
    widget.setMax(3.0);
    EXPECT_EQ(widget.getValue(), 1.0);
    // Setting the same 1.0 again must still clamp, so an unchanged value may not be skipped.
    widget.setValue(1.0);
    EXPECT_EQ(widget.getValue(), 2.0);
}

} // namespace
