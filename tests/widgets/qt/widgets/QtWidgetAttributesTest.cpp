/*
 * Checks how a record of names and layout units becomes values a Qt widget can use. Each test
 * loads an asset manager, moves a record into QtWidgetAttributes and reads the result: colour
 * names turn into style sheet texts, font names into QFont objects, sizes into pixels by
 * multiplying with the manager's layout unit, and the alignment code into Qt flags. All of this
 * happens in the constructor, so the manager must be loaded before it runs.
 */
#include <gtest/gtest.h>

#include <QFont>

#include <climits>
#include <memory>
#include <string>

#include "support/ManualAssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

namespace {

// A few entries of the light theme, enough to tell every field apart.
void loadSomeTheme(QtAssetManager& manager) {
    // Error text and plain text have their own values here, and the fonts differ in weight, size
    // or slant, so a field resolved from the wrong name can be told from the right one.
    manager.loadColor("background", "#FFFFFF");
    manager.loadColor("foreground", "#000000");
    manager.loadColor("error", "#EE0000");
    manager.loadColor("text", "#4C4C4C");
    manager.loadColor("button", "#2687fb");
    manager.loadColor("transparent", "transparent");
    manager.loadFont("button", "Arial", 10, 700, false);
    manager.loadFont("error", "Arial", 10, 900, false);
    manager.loadFont("normal", "Arial", 10, 400, false);
    manager.loadFont("table_title", "Arial", 9, 900, true);
}

// Compares only what the theme rows set. The family is left out because the loaded fonts all use
// the same one.
void expectFont(const QFont& font, int pointSize, int weight, bool italic) {
    EXPECT_EQ(font.pointSize(), pointSize);
    EXPECT_EQ(font.weight(), weight);
    EXPECT_EQ(font.italic(), italic);
}

TEST(QtWidgetAttributes, ADefaultRecordResolvesToTheDefaultLook) {
    QtAssetManager manager;
    loadSomeTheme(manager);
    // The unit depends on the screen, so expected sizes are computed from the manager's own value
    // and not written as pixels.
    const float mPx = static_cast<float>(manager.getmPx());
    auto record = std::make_unique<WidgetAttributes>();
    // Kept as a raw pointer because the record is moved away in the next step; it proves that the
    // very same object is held and not a copy.
    const WidgetAttributes* handed = record.get();

    QtWidgetAttributes resolved(&manager, std::move(record));

    EXPECT_EQ(resolved.manager, &manager);
    EXPECT_EQ(resolved.attributes.get(), handed);
    EXPECT_EQ(resolved.foregroundColor, "#000000");
    EXPECT_EQ(resolved.fieldColor, "#FFFFFF");
    EXPECT_EQ(resolved.backgroundColor, "#FFFFFF");
    EXPECT_EQ(resolved.errorColor, "#EE0000");
    expectFont(resolved.font, 10, 400, false);
    expectFont(resolved.errorFont, 10, 900, false);
    EXPECT_EQ(resolved.alignment, static_cast<int>(Qt::AlignCenter));
    // Not fixed before, not fixed after.
    EXPECT_FLOAT_EQ(resolved.width, -mPx);
    EXPECT_FLOAT_EQ(resolved.height, -mPx);
    EXPECT_FLOAT_EQ(resolved.paddingTop, 0.0f);
    EXPECT_FLOAT_EQ(resolved.paddingLeft, 0.0f);
    EXPECT_FLOAT_EQ(resolved.paddingBottom, 0.0f);
    EXPECT_FLOAT_EQ(resolved.paddingRight, 0.0f);
}

TEST(QtWidgetAttributes, EveryFieldResolvesFromItsOwnName) {
    QtAssetManager manager;
    loadSomeTheme(manager);
    const float mPx = static_cast<float>(manager.getmPx());
    auto record = std::make_unique<WidgetAttributes>();
    // No field keeps its default, and the error colour and error font borrow the names of other
    // entries, which shows that each lookup goes by the given name and not by the field's role.
    record->foregroundColor = "text";
    record->fieldColor = "button";
    record->backgroundColor = "transparent";
    record->errorColor = "foreground";
    record->font = "table_title";
    record->errorFont = "button";
    // The four paddings and both sizes are all different, so two swapped fields cannot cancel each
    // other out.
    record->width = 14.0f;
    record->height = 4.5f;
    record->paddingTop = 1.0f;
    record->paddingLeft = 0.25f;
    record->paddingBottom = 2.0f;
    record->paddingRight = 3.5f;
    record->alignment = 1;

    QtWidgetAttributes resolved(&manager, std::move(record));

    // Texts as stored, case included, ready to paste into a style sheet.
    EXPECT_EQ(resolved.foregroundColor, "#4C4C4C");
    EXPECT_EQ(resolved.fieldColor, "#2687fb");
    EXPECT_EQ(resolved.backgroundColor, "transparent");
    EXPECT_EQ(resolved.errorColor, "#000000");
    expectFont(resolved.font, 9, 900, true);
    expectFont(resolved.errorFont, 10, 700, false);
    EXPECT_EQ(resolved.alignment, static_cast<int>(Qt::AlignRight));
    EXPECT_FLOAT_EQ(resolved.width, 14.0f * mPx);
    EXPECT_FLOAT_EQ(resolved.height, 4.5f * mPx);
    EXPECT_FLOAT_EQ(resolved.paddingTop, 1.0f * mPx);
    EXPECT_FLOAT_EQ(resolved.paddingLeft, 0.25f * mPx);
    EXPECT_FLOAT_EQ(resolved.paddingBottom, 2.0f * mPx);
    EXPECT_FLOAT_EQ(resolved.paddingRight, 3.5f * mPx);
    // The record itself is kept as given.
    EXPECT_EQ(resolved.attributes->foregroundColor, "text");
    EXPECT_FLOAT_EQ(resolved.attributes->width, 14.0f);
}

TEST(QtWidgetAttributes, SizesAreFractionalPixels) {
    // The layout unit of the screen at hand varies; this one is fixed at 9.
    ostrel_test::ManualAssetManager manager(9);
    auto record = std::make_unique<WidgetAttributes>();
    record->width = 2.5f;
    record->height = 0.0f;
    // Negative sizes are scaled like any other and not clamped to zero: -0.5 times 9 gives -4.5.
    record->paddingLeft = -0.5f;
    QtWidgetAttributes resolved(&manager, std::move(record));
    // 2.5 units of 9 pixels give 22.5; the fraction has to survive here, because rounding is left
    // to the widget that uses the value.
    EXPECT_FLOAT_EQ(resolved.width, 22.5f);
    EXPECT_FLOAT_EQ(resolved.height, 0.0f);
    EXPECT_FLOAT_EQ(resolved.paddingLeft, -4.5f);
    // Widgets that need whole pixels truncate toward zero.
    EXPECT_EQ(static_cast<int>(resolved.width), 22);
}

TEST(QtWidgetAttributes, AlignmentCodes) {
    QtAssetManager manager;
    loadSomeTheme(manager);
    // Codes 0 to 4 are the defined ones, and everything outside that range counts as centred, the
    // same as code 4. The two ends of int would expose a code used as a table index without a
    // range check.
    const struct {
        int code;
        Qt::Alignment flags;
    } cases[] = {
        {0, Qt::AlignLeft},    {1, Qt::AlignRight},        {2, Qt::AlignTop},
        {3, Qt::AlignBottom},  {4, Qt::AlignCenter},       {5, Qt::AlignCenter},
        {-1, Qt::AlignCenter}, {INT_MIN, Qt::AlignCenter}, {INT_MAX, Qt::AlignCenter},
    };
    for (const auto& c : cases) {
        // Names the failing code in the test output, which the compared flag values alone would
        // not reveal.
        SCOPED_TRACE(c.code);
        auto record = std::make_unique<WidgetAttributes>();
        record->alignment = c.code;
        QtWidgetAttributes resolved(&manager, std::move(record));
        EXPECT_EQ(resolved.alignment, static_cast<int>(c.flags));
    }
}

TEST(QtWidgetAttributes, UnknownNamesTakeTheFirstEntryAndAnEmptyThemeLeavesThemBlank) {
    QtAssetManager manager;
    loadSomeTheme(manager);
    auto record = std::make_unique<WidgetAttributes>();
    record->foregroundColor = "no such colour";
    record->font = "no such font";
    QtWidgetAttributes resolved(&manager, std::move(record));
    // A misspelt name therefore gives a visible but wrong look instead of an error, and which
    // entry stands in depends on what else is loaded.
    EXPECT_EQ(resolved.foregroundColor, "#FFFFFF"); // "background" sorts first
    expectFont(resolved.font, 10, 700, false);      // "button" sorts first

    // Nothing loaded: nothing to resolve to, and nothing breaks.
    QtAssetManager empty;
    // With no entry to fall back on, colours come out as empty texts and the font as Qt's default
    // one. Sizes do not need the theme, so the width is still -1 unit.
    QtWidgetAttributes blank(&empty, std::make_unique<WidgetAttributes>());
    EXPECT_EQ(blank.foregroundColor, "");
    EXPECT_EQ(blank.errorColor, "");
    EXPECT_EQ(blank.font, QFont());
    EXPECT_FLOAT_EQ(blank.width, -static_cast<float>(empty.getmPx()));
    // A missing record counts as a default one.
    QtWidgetAttributes fromNothing(&manager, nullptr);
    ASSERT_NE(fromNothing.attributes, nullptr);
    EXPECT_EQ(fromNothing.foregroundColor, "#000000");
}

} // namespace
