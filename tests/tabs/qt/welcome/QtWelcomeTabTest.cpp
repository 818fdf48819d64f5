/*
 * These tests build the welcome tab with a controller that writes each call into a vector of
 * strings, then look at the tab through its own widgets. Mouse presses on the labels show which
 * controller operation runs, and a shown window gives the sizes, margins and positions to compare.
 * The last test destroys the tab and reads the order of teardown from the same vector. In each
 * test the vector is declared before the tab, because the controller holds a reference to it and
 * still writes to it while being destroyed.
 */
#include <gtest/gtest.h>

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tabs/qt/welcome/QtWelcomeTab.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using ostrel_test::lightTheme;

class RecordingWelcomeController : public WelcomeTabControllerBase {
public:
    explicit RecordingWelcomeController(std::vector<std::string>& calls) : calls(calls) {}
    ~RecordingWelcomeController() override {
        // The callback runs before "destroyed" is recorded, so whatever it adds to the vector
        // comes ahead of that entry.
        if (whenDestroyed) {
            whenDestroyed();
        }
        calls.push_back("destroyed");
    }
    void ClickImportButton() override { calls.push_back("import"); }
    void ClickCreateButton() override { calls.push_back("create"); }
    std::vector<std::string>& calls;
    std::function<void()> whenDestroyed;
};

TEST(QtWelcomeTabTest, CreateAndImportEachCallTheirOwnOperationOnce) {
    std::vector<std::string> calls;
    QtWelcomeTab tab(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
    auto page = ostrel_test::adopt(tab.getShowable());
    EXPECT_EQ(tab.title->label->text(), "Welcome");
    EXPECT_EQ(tab.subtitle->label->text(), "Get started");
    EXPECT_EQ(tab.createButton->label->text(), "Create");
    EXPECT_EQ(tab.importButton->label->text(), "Import");
    EXPECT_EQ(tab.logo->getIcon(), "ostrel_color_large");

    // A press without a release is enough to trigger the operation. Comparing the whole vector
    // also catches a second call or a call to the other operation.
    QTest::mousePress(tab.createButton->label, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"create"}));
    QTest::mousePress(tab.importButton->label, Qt::LeftButton);
    // The title and the logo must not act as buttons: after these two presses the list still ends
    // with "import".
    QTest::mousePress(tab.title->label, Qt::LeftButton);
    QTest::mousePress(tab.logo->label, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "import"}));
}

TEST(QtWelcomeTabTest, StaysAtLeast300PixelsWideWithoutVisibleScrollBars) {
    std::vector<std::string> calls;
    QtWelcomeTab tab(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
    auto area = ostrel_test::adopt(tab.getShowable());
    // The requested width of 100 is below the 300 checked later, so the check passes only if the
    // tab enforces a minimum.
    area->resize(100, 100);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    EXPECT_GE(area->width(), 300);
    EXPECT_EQ(tab.scrollArea->horizontalScrollBar()->styleSheet(), "QScrollBar {height:0px;}");
    EXPECT_EQ(tab.scrollArea->verticalScrollBar()->styleSheet(), "QScrollBar {width:0px;}");
    EXPECT_EQ(tab.page->styleSheet(), "background: #FFFFFF;");
}

TEST(QtWelcomeTabTest, EachPieceSitsAtItsMarginsInLayoutUnits) {
    std::vector<std::string> calls;
    QtWelcomeTab tab(std::make_unique<RecordingWelcomeController>(calls), &lightTheme());
    auto area = ostrel_test::adopt(tab.getShowable());
    area->resize(1200, 900);
    area->show();
    // Positions are read only once the window is exposed, since the layouts place their widgets
    // when it is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    const int mPx = lightTheme().getmPx();

    // Margins in mPx: above the text and right of it, inside each piece's own frame.
    struct Case {
        std::string text;
        QtTextButtonWidget* piece;
        int top;
        int right;
    };
    // With an mPx of 2, for example, the "Welcome" row would expect its label at y 80 inside its
    // frame and a right margin of 6.
    for (const Case& c : std::vector<Case>{{"Welcome", tab.title.get(), 40, 3},
                                           {"Get started", tab.subtitle.get(), 10, 3},
                                           {"Create", tab.createButton.get(), 4, 3},
                                           {"Import", tab.importButton.get(), 4, 10}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.piece->label->text().toStdString(), c.text);
        EXPECT_EQ(c.piece->label->y(), c.top * mPx);
        EXPECT_EQ(c.piece->frame->layout()->contentsMargins().right(), c.right * mPx);
    }
    // The logo's margin is measured inside its label, as the inset of the contents, not as the
    // label's position in a frame.
    EXPECT_EQ(tab.logo->label->contentsRect().top(), 10 * mPx);
    // The left column keeps 4 mPx from its left edge; title, subtitle and buttons follow each other down it.
    QWidget* titleFrame = tab.title->frame;
    EXPECT_EQ(titleFrame->x(), 4 * mPx);
    EXPECT_EQ(titleFrame->y(), 0);
    EXPECT_EQ(tab.subtitle->frame->y(), titleFrame->y() + titleFrame->height());
}

TEST(QtWelcomeTabTest, TheControllerGoesAfterTheKitWidgets) {
    std::vector<std::string> calls;
    auto owned = std::make_unique<RecordingWelcomeController>(calls);
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; the callback is
    // set through it later.
    RecordingWelcomeController* controller = owned.get();
    auto tab = std::make_unique<QtWelcomeTab>(std::move(owned), &lightTheme());
    // QPointer becomes null when its widget is deleted, which lets the test see whether the page
    // outlived the tab.
    QPointer<QWidget> area = static_cast<QWidget*>(tab->getShowable());
    controller->whenDestroyed = [&calls, going = tab.get()] {
        for (const auto* kit :
             std::initializer_list<const void*>{going->subtitle.get(), going->title.get(), going->importButton.get(),
                                                going->createButton.get(), going->logo.get()}) {
            calls.push_back(kit == nullptr ? "gone" : "still there");
        }
    };
    tab.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"gone", "gone", "gone", "gone", "gone", "destroyed"}));
    // The page belongs to whatever took it; nothing did here.
    ASSERT_FALSE(area.isNull());
    delete area.data();
}

} // namespace
