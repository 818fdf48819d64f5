/*
 * Presses the mouse on the welcome tab's labels and reads from a list what its controller was
 * told; further tests cover the page's width and the order of destruction. The list belongs to the
 * test and the controller writes to it even while being destroyed, so each test declares it before
 * the tab.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "ui/qt/shell/QtWelcomeTab.h"

namespace {

using ostrel_test::lightTheme;

class RecordingWelcomeController : public WelcomeTabControllerBase {
public:
    explicit RecordingWelcomeController(std::vector<std::string>& calls) : calls(calls) {}
    // Recorded in the same list as the clicks, so the moment of destruction can be checked against
    // the tab's own end.
    ~RecordingWelcomeController() override { calls.push_back("destroyed"); }
    void ClickImportButton() override { calls.push_back("import"); }
    void ClickCreateButton() override { calls.push_back("create"); }
    std::vector<std::string>& calls;
};

TEST(QtWelcomeTabTest, CreateAndImportEachCallTheirOwnOperationOnce) {
    std::vector<std::string> calls;
    QtWelcomeTab tab(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
    // The tab leaves its page to whoever takes it, so the test takes it over; declared after the
    // tab, the holder goes first.
    auto page = ostrel_test::adopt(tab.getShowable());
    EXPECT_EQ(tab.title->label->text(), "Welcome");
    EXPECT_EQ(tab.subtitle->label->text(), "Get started");
    EXPECT_EQ(tab.createButton->label->text(), "Create");
    EXPECT_EQ(tab.importButton->label->text(), "Import");
    EXPECT_EQ(tab.logo->getIcon(), "ostrel_color_large");

    // A press alone is enough, without a release: the button acts as the mouse goes down.
    QTest::mousePress(tab.createButton->label, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"create"}));
    QTest::mousePress(tab.importButton->label, Qt::LeftButton);
    // The title and the logo are no buttons; presses on them must leave the list at its two
    // entries.
    QTest::mousePress(tab.title->label, Qt::LeftButton);
    QTest::mousePress(tab.logo->label, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "import"}));
}

TEST(QtWelcomeTabTest, StaysAtLeast300PixelsWideWithoutVisibleScrollBars) {
    std::vector<std::string> calls;
    QtWelcomeTab tab(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
    auto area = ostrel_test::adopt(tab.getShowable());
    area->resize(100, 100);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    // The resize asked for 100 pixels, so a width of 300 or more can come only from the page's own
    // minimum.
    EXPECT_GE(area->width(), 300);
    EXPECT_EQ(tab.scrollArea->horizontalScrollBar()->styleSheet(), "QScrollBar {height:0px;}");
    EXPECT_EQ(tab.scrollArea->verticalScrollBar()->styleSheet(), "QScrollBar {width:0px;}");
    EXPECT_EQ(tab.page->styleSheet(), "background: #FFFFFF;");
}

TEST(QtWelcomeTabTest, TheControllerGoesAfterTheKitWidgets) {
    std::vector<std::string> calls;
    QPointer<QWidget> area;
    {
        auto tab = std::make_unique<QtWelcomeTab>(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
        area = static_cast<QWidget*>(tab->getShowable());
        // Destroys the tab and, with it, the controller it was given, while the page is still
        // there to be checked.
        tab.reset();
        EXPECT_EQ(calls, (std::vector<std::string>{"destroyed"}));
        // The page belongs to whatever took it; nothing did here.
        EXPECT_FALSE(area.isNull());
        // No layout or parent took the page, so it would leak without this.
        delete area.data();
    }
}

} // namespace
