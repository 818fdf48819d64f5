/*
 * Checks the window for choosing a wave's colour and the selector widget inside it. A window is
 * opened with a signal name and a current colour; choosing an entry restyles the box, and Apply
 * hands the chosen name to the result callback and closes the window. Closed windows delete
 * themselves, so the helper holds a QPointer and records the reported names in a list. Deletion
 * goes through the event loop, which is why the tests wait for that pointer to become null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>

#include <string>
#include <vector>

#include "waveviewer/qt/windows/WaveLaneConfigWindow.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/assets/QtColorAsset.h"

namespace {

using ostrel_test::lightTheme;

// The colour as it is written into style sheets. The cast result is used unchecked, so the theme
// has to return a QtColorAsset.
QString colourText(const std::string& name) {
    return dynamic_cast<QtColorAsset*>(lightTheme().getColor(name))->getColorStr();
}

// A window opened as the lane opens it, with what it reported.
struct Opened {
    // The callback holds this, so an Opened must not be copied or moved while its window is open.
    explicit Opened(const std::string& colour, const std::string& signal = "speed") {
        WaveLaneConfigWindowResult current{colour};
        window = new WaveLaneConfigWindow(&lightTheme(), signal, current);
        window->show();
        window->resultCallback = [this](WaveLaneConfigWindowResult result) { reported.push_back(result.colorName); };
    }
    // If the window has already deleted itself the pointer is null and the delete does nothing.
    // Otherwise the window goes here, while the list its callback writes to still exists.
    ~Opened() { delete window.data(); }
    QComboBox& box() { return *window->selector->comboBox; }
    void apply() { window->applyButton->leftPressCallback(); }

    QPointer<WaveLaneConfigWindow> window;
    std::vector<std::string> reported;
};

} // namespace

TEST(WaveLaneConfigWindow, OffersTheSevenWaveColoursAsSwatchesWithTheCurrentOneChosen) {
    Opened opened("wave_studio_purple", "a signal with a rather long name indeed");
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(opened.window->windowTitle(), "a signal with a rather long name indeed configuration");
    // The size comes from mPx alone; the long signal name does not widen the window.
    EXPECT_EQ(opened.window->size(), QSize(42 * mPx, 20 * mPx));
    EXPECT_TRUE(opened.window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(opened.window->colorRow->titleLabel->text(), "Signal color");

    QComboBox& box = opened.box();
    ASSERT_EQ(box.count(), 7);
    EXPECT_EQ(box.currentIndex(), 4);
    EXPECT_GE(box.minimumWidth(), 100);
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    ASSERT_NE(model, nullptr);
    // The names run parallel to the box's entries: entry i shows the colour of names[i]. The
    // entries have no text, so the background is what tells them apart.
    const auto& names = opened.window->colors;
    for (int i = 0; i < box.count(); ++i) {
        EXPECT_TRUE(box.itemText(i).isEmpty());
        EXPECT_EQ(model->item(i)->background().color(),
                  dynamic_cast<QtColorAsset*>(lightTheme().getColor(names[static_cast<std::size_t>(i)]))->getColor());
    }
    // The closed box is filled with the chosen colour, text and background alike.
    const QString purple = colourText("wave_studio_purple");
    EXPECT_TRUE(box.styleSheet().startsWith("QComboBox{border: 1px solid " + colourText("highlight_background") +
                                            ";color: " + purple + ";background-color: " + purple + ";"))
        << box.styleSheet().toStdString();

    // Apply without a new choice still reports the current colour.
    opened.apply();
    EXPECT_EQ(opened.reported, std::vector<std::string>{"wave_studio_purple"});
}

TEST(WaveLaneConfigWindow, AnotherChoiceRestylesAtOnceAndIsReportedOnlyOnApply) {
    Opened opened("wave_studio_red");
    opened.box().setCurrentIndex(2);
    // Checked before Apply, so the new style comes from the selection alone.
    EXPECT_TRUE(opened.box().styleSheet().contains("background-color: " + colourText("wave_studio_green") + ";"));
    EXPECT_TRUE(opened.reported.empty());
    opened.apply();
    EXPECT_EQ(opened.reported, std::vector<std::string>{"wave_studio_green"});
    // Apply closes the window, which then deletes itself.
    EXPECT_TRUE(QTest::qWaitFor([&opened] { return opened.window.isNull(); }));
}

TEST(WaveLaneConfigWindow, AColourOutsideTheListSelectsRedAndClosingReportsNothing) {
    for (const char* colour : {"", "text", "wave_studio_groove", "no such colour"}) {
        // A new window per pass, since closing deletes the previous one.
        Opened opened(colour);
        EXPECT_EQ(opened.box().currentIndex(), 0) << colour;
        opened.window->close();
        EXPECT_TRUE(QTest::qWaitFor([&opened] { return opened.window.isNull(); }));
        EXPECT_TRUE(opened.reported.empty());
    }
    // Without a result callback, Apply just closes.
    Opened silent("wave_studio_red");
    // Calling an empty std::function throws, so Apply has to test for one before it reports.
    silent.window->resultCallback = nullptr;
    silent.apply();
    EXPECT_TRUE(QTest::qWaitFor([&silent] { return silent.window.isNull(); }));
}

TEST(QtColorSelectorWidget, TellsItsOwnerOfEveryChangeAndStaysSafeWithoutColours) {
    auto look = std::make_unique<WidgetAttributes>();
    QtColorSelectorWidget selector(std::move(look), &lightTheme());
    std::unique_ptr<QWidget> shown(static_cast<QWidget*>(selector.getShowable()));
    // No entries: no colour, the theme's stand-in fills the box.
    EXPECT_EQ(selector.comboBox->count(), 0);
    int changes = 0;
    // Set after construction, so the count starts with the changes made by setColors.
    selector.onChange = [&changes] { ++changes; };
    selector.setColors({"wave_studio_blue", "wave_studio_white"});
    EXPECT_EQ(selector.comboBox->count(), 2);
    selector.comboBox->setCurrentIndex(1);
    EXPECT_TRUE(selector.comboBox->styleSheet().contains("color: " + colourText("wave_studio_white") + ";"));
    EXPECT_GE(changes, 2) << "filling the list chose entry 0, then the owner's choice";
    // The selector object outlives its widget here: getShowable() then gives null, and the later
    // calls must do without the combo box while setColors still stores the names.
    shown.reset();
    EXPECT_EQ(selector.getShowable(), nullptr);
    selector.updateSelectorStyle();
    selector.setColors({"wave_studio_red"});
    EXPECT_EQ(selector.colors, std::vector<std::string>{"wave_studio_red"});
}
