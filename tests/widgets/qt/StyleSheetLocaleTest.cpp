/*
 * Builds three kinds of widget under the C locale and again under one with a decimal comma, and
 * compares the style sheets they end up with. No sheet is spelled out here: the C locale's result
 * is the expectation for the other.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "support/DecimalCommaLocale.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/tree/TitleTreeNodeGraphics.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtTitleWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

// Paddings with a fraction, so that a lost or cut decimal part would change the sheet.
std::unique_ptr<WidgetAttributes> lookWithHalves() {
    auto look = std::make_unique<WidgetAttributes>();
    look->width = 12.0f;
    look->paddingTop = 1.5f;
    look->paddingLeft = 0.5f;
    look->paddingBottom = 2.0f;
    look->paddingRight = 1.5f;
    return look;
}

// The style sheets of the widget and everything in it.
std::vector<std::string> sheetsOf(QWidget* root) {
    // The root comes first and findChildren() goes through all levels below it, so two widgets
    // built alike give lists that can be compared entry by entry.
    std::vector<std::string> sheets{root->styleSheet().toStdString()};
    for (const QWidget* child : root->findChildren<QWidget*>()) {
        sheets.push_back(child->styleSheet().toStdString());
    }
    return sheets;
}

// A German locale's C library writes "4,000000px", which the style-sheet parser refuses: the widget would lose its
// rounded corners and its padding. The sheets must come out as they do in the C locale.
TEST(StyleSheetNumbers, AreWrittenWithAPointInAGermanLocale) {
    // The entries are functions because a widget must be built anew under the locale being tested.
    const struct {
        const char* what;
        std::function<std::vector<std::string>()> sheets;
    } widgets[] = {
        {"a settings row with its title, text button and status icon",
         [] {
             QtConfigurationWidgetBase row("Build token", lookWithHalves(), &lightTheme(), new QLineEdit());
             row.setButtonText("Apply");
             auto window = adopt(row.getShowable());
             return sheetsOf(window.get());
         }},
        {"a title",
         [] {
             QtTitleWidget title("Scope", lookWithHalves(), &lightTheme());
             auto frame = adopt(title.getShowable());
             return sheetsOf(frame.get());
         }},
        {"a tree title",
         [] {
             TitleTreeNodeGraphics title(&lightTheme(), "Projects");
             return sheetsOf(static_cast<QWidget*>(title.getShowable()));
         }},
    };
    for (const auto& widget : widgets) {
        std::vector<std::string> inC;
        {
            // The block ends the C locale before the German one is set, so the two never overlap.
            ostrel_test::ScopedLocale c("C");
            inC = widget.sheets();
        }
        ostrel_test::QtDecimalCommaLocale german;
        EXPECT_EQ(widget.sheets(), inC) << widget.what;
    }
}

} // namespace
