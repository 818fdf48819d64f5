/*
 * Calls QtUIBuilder directly, without a project, and checks the windows, menus, tabs and messages
 * that result. Menus, messages and questions return at once, so those tests look for the open
 * widget afterwards and act on it as a user would. The settings and new project windows block
 * instead, and a timer set beforehand has to close them. Item factories are lent to the builder by
 * plain pointer: a test sets one, destroys its tabs, then clears it before the factory goes out of
 * scope. Tests that count message boxes close leftovers first or start with a new fixture.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "editor/DesignClipboard.h"
#include "editor/EditorFakes.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/Circuit.h"
#include "model/resources/Log.h"
#include "model/resources/Monitor.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "studio/qt/QtUIBuilder.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "ui/ContextMenuRequest.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "ui/tabs/WelcomeTab.h"
#include "ui/tabs/WelcomeTabControllerBase.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

class CountingWelcomeController : public WelcomeTabControllerBase {
public:
    void ClickImportButton() override { ++imports; }
    void ClickCreateButton() override { ++creates; }
    int imports = 0;
    int creates = 0;
};

// Closes the modal window that the next blocking call opens, as soon as it stands.
void closeNextModalWindow() {
    // Without a parent, so it has to delete itself. It runs inside the event loop of the blocking
    // call, the one place where code of the test can still act while that call waits.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        // Null until the window has opened; the timer then simply tries again at its next tick.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            // Deleted later, not at once, because the timer is still in the middle of sending the
            // signal that runs this code.
            timer->deleteLater();
        }
    });
    // Repeats every 10 ms, since how long the window takes to open is not known.
    timer->start(10);
}

// Leaves hidden boxes out, so a closed box drops from the list even before it is deleted. The
// pointers are not owned and hold only while their boxes live.
std::vector<QMessageBox*> messageBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Works through a list taken before the first box is closed, so closing one does not disturb the
// loop.
void closeMessageBoxes() {
    for (QMessageBox* box : messageBoxes()) {
        box->close();
    }
    QApplication::processEvents();
}

class QtUIBuilderTest : public testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so boxes left open by a test
    // are closed while the builder still exists and do not reach the next test's counts.
    ~QtUIBuilderTest() override { closeMessageBoxes(); }

    AssetsLoader loader{"light"};
    std::string argument = "studio";
    // Borrows the buffer of argument, so the order of these members matters: argument before argv,
    // and both before the builder that receives them.
    char* argv[2] = {argument.data(), nullptr};
    // The test program's application object is used, not replaced.
    QtUIBuilder builder{1, argv, loader};
};

TEST_F(QtUIBuilderTest, TheMainWindowIsTitledAndSizedInLayoutUnitsAndHoldsTheShell) {
    QMainWindow& window = builder.getMainWindow();
    const int mPx = builder.getAssetManager()->getmPx();
    EXPECT_EQ(window.windowTitle().toStdString(), "Ostrel Studio");
    // Taken from the layout unit and not fixed in pixels, so the check holds at any scale: a unit
    // of 10 pixels gives 1200 by 750.
    EXPECT_EQ(window.size(), QSize(120 * mPx, 75 * mPx));
    EXPECT_NE(window.menuBar(), nullptr);
    // Making the builder must not show the window; that is left to the caller.
    EXPECT_FALSE(window.isVisible());
    // The getters hand out the same objects each time; the two clipboards are apart.
    EXPECT_EQ(builder.getTabLayout(), builder.getTabLayout());
    EXPECT_NE(builder.getExplorerPresenter(), nullptr);
    EXPECT_NE(builder.getControlBar(), nullptr);
    EXPECT_NE(&builder.getCircuitClipboard(), &builder.getMonitorClipboard());
}

TEST_F(QtUIBuilderTest, AContextMenuReturnsAtOnceAndRunsTheChosenEntryAfterTheRequestHasGone) {
    int chosen = 0;
    {
        // Lives only in this block. The entry is triggered after the block has ended, so the menu
        // needs its own copy of the callbacks, while chosen is declared outside and can still be
        // written.
        ContextMenuRequest request;
        request.items.push_back({"Rename", [&chosen] { chosen = 1; }});
        request.items.push_back({"Remove", [&chosen] { chosen = 2; }});
        builder.createContextMenu(request);
    }
    QMenu* menu = builder.getMainWindow().findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Rename");
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Remove");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_NE(menu->styleSheet().indexOf("selection-background-color"), -1);

    // Chooses the second entry without the mouse. The value 2 also tells the entries apart:
    // callbacks tied to the wrong action would give 1.
    menu->actions()[1]->trigger();
    EXPECT_EQ(chosen, 2);
    menu->hide();

    // An empty request still pops a menu up.
    builder.createContextMenu(ContextMenuRequest{});
    QMenu* empty = nullptr;
    // The first menu may still be a child of the window although hidden, so the new one is picked
    // out by having no actions.
    for (QMenu* candidate : builder.getMainWindow().findChildren<QMenu*>()) {
        if (candidate->actions().isEmpty()) {
            empty = candidate;
        }
    }
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    empty->hide();
}

TEST_F(QtUIBuilderTest, AKindWithoutATabGivesNoneAndTellsTheUserWithoutWaiting) {
    struct Case {
        std::string kind;
        // Whether a message box is expected. A circuit or a monitor is a known kind that lacks its
        // item factory here, which the user is told; an unknown kind gives null in silence.
        bool told;
    };
    for (const Case& tried : std::vector<Case>{{"circuit", true}, {"monitor", true}, {"nonsense", false}}) {
        // Removes the box of the round before, so that each count starts from nothing.
        closeMessageBoxes();
        EXPECT_EQ(builder.createResourceTab(nullptr, std::make_unique<ResourceDTO>(), tried.kind), nullptr)
            << tried.kind;
        EXPECT_EQ(messageBoxes().size(), tried.told ? 1u : 0u) << tried.kind;
    }
}

TEST_F(QtUIBuilderTest, ACircuitOpensInACircuitTabOnceTheItemFactoryIsSet) {
    CircuitItemsSpec catalogue;
    // Keeps the address of the catalogue, which is declared first and so destroyed last.
    CircuitItemFactory factory{&catalogue};
    builder.setCircuitItemFactory(&factory);
    closeMessageBoxes();
    std::unique_ptr<ResourceTab> tab =
        builder.createResourceTab(std::make_unique<editor_test::RecordingResources>(),
                                  std::make_unique<ResourceDTO>(std::make_shared<Circuit>()), "circuit");
    ASSERT_NE(dynamic_cast<QtCircuitTab*>(tab.get()), nullptr);
    EXPECT_NE(tab->getShowable(), nullptr);
    EXPECT_TRUE(messageBoxes().empty());
    // The order matters: the tab goes while the factory is still set, and the builder lets go of
    // the factory before this function ends. The builder outlives both locals and would otherwise
    // keep a dangling pointer.
    tab.reset();
    builder.setCircuitItemFactory(nullptr);
}

TEST_F(QtUIBuilderTest, MonitorsOpenInMonitorTabsThatShareTheMonitorClipboard) {
    MonitorItemsSpec catalogue;
    MonitorItemFactory factory{&catalogue};
    builder.setMonitorItemFactory(&factory);
    closeMessageBoxes();
    // Each monitor gets a recorder of its own in place of a real controller, so a save can be
    // traced to the tab that made it.
    const auto open = [&](std::unique_ptr<editor_test::RecordingResources> resources,
                          std::shared_ptr<Monitor> monitor) {
        return builder.createResourceTab(std::move(resources), std::make_unique<ResourceDTO>(std::move(monitor)),
                                         resource_kind::MONITOR);
    };
    auto first = std::make_shared<Monitor>();
    DesignItem plot = *factory.createItem(static_cast<unsigned>(MonitorItemsSpec::Plot));
    plot.attributes["Name"] = "P1";
    plot.x = 30;
    plot.y = 20;
    first->items["P1"] = plot;
    auto secondResources = std::make_unique<editor_test::RecordingResources>();
    // Taken before the recorder is moved into the tab. Moving the unique_ptr leaves the object
    // where it is, so the reference stays good for as long as the recorder lives, and it is last
    // read before the tabs are destroyed below.
    std::vector<Design>& secondSaves = secondResources->saved;
    std::unique_ptr<ResourceTab> one = open(std::make_unique<editor_test::RecordingResources>(), first);
    std::unique_ptr<ResourceTab> two = open(std::move(secondResources), std::make_shared<Monitor>());
    ASSERT_NE(dynamic_cast<QtMonitorTab*>(one.get()), nullptr);
    ASSERT_NE(dynamic_cast<QtMonitorTab*>(two.get()), nullptr);
    EXPECT_TRUE(messageBoxes().empty());

    // Copied in one dashboard, pasted in the other.
    auto* firstRoot = static_cast<QWidget*>(one->getShowable());
    // Selects everything in the first dashboard, which is the single plot P1, so the copy that
    // follows puts one item on the clipboard.
    QTest::keyClick(firstRoot, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(firstRoot, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(builder.getMonitorClipboard().get().size(), 1u);
    // The copy must not leak into the clipboard that circuits use.
    EXPECT_TRUE(builder.getCircuitClipboard().get().empty());
    QTest::keyClick(static_cast<QWidget*>(two->getShowable()), Qt::Key_V, Qt::ControlModifier);
    // The paste is saved by the second tab, once, with the plot as the only item of a monitor that
    // was empty. Asserting the sizes first keeps the reads below in range.
    ASSERT_EQ(secondSaves.size(), 1u);
    ASSERT_EQ(secondSaves[0].items.size(), 1u);
    EXPECT_EQ(secondSaves[0].items.begin()->second.spec.typeName, "Plot");

    // Both tabs are destroyed before the factory is withdrawn, as their editors may still refer to
    // it.
    one.reset();
    two.reset();
    builder.setMonitorItemFactory(nullptr);
}

TEST_F(QtUIBuilderTest, ALogOpensInItsWaveViewerTab) {
    closeMessageBoxes();
    auto log = std::make_shared<Log>();
    LogSignal signal;
    signal.name = "speed";
    // A signal with nothing but its name set is enough for the viewer to open, and the call below
    // passes no controller either.
    log->signals.push_back(signal);
    std::unique_ptr<ResourceTab> tab =
        builder.createResourceTab(nullptr, std::make_unique<ResourceDTO>(log), resource_kind::LOG);
    auto* logTab = dynamic_cast<QtLogTab*>(tab.get());
    ASSERT_NE(logTab, nullptr);
    EXPECT_NE(logTab->getShowable(), nullptr);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(QtUIBuilderTest, MessagesAreShownWithoutWaitingForTheUser) {
    builder.showMessage(MessageKind::Error, "Cannot open the project", "<b>not markup</b>");
    const std::vector<QMessageBox*> boxes = messageBoxes();
    // The box is already open when the call has returned, and nobody has closed it: a call that
    // waited for the user would never get here.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->windowTitle().toStdString(), "Cannot open the project");
    // The tags come back as part of the text, exactly as they were passed in.
    EXPECT_EQ(boxes[0]->text().toStdString(), "<b>not markup</b>");
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Critical);
}

// The question returns at once; its answer comes once, when the window closes: yes only for the confirm button, no
// for "Cancel", for Escape and for a window closed by the window system. Return alone agrees to nothing.
TEST_F(QtUIBuilderTest, AQuestionIsAnsweredOnceAndOnlyTheConfirmButtonAgrees) {
    enum class Way { Confirm, Cancel, Escape, Return, Close };
    struct Case {
        Way way;
        bool agreed;
    };
    for (const Case& c : {Case{Way::Confirm, true}, Case{Way::Cancel, false}, Case{Way::Escape, false},
                          Case{Way::Return, false}, Case{Way::Close, false}}) {
        // Adds the way's number to a failure, counted from 0 in the order of the enum: 3 means
        // Return.
        SCOPED_TRACE(static_cast<int>(c.way));
        // Keeps each answer and not just the last, so a question answered twice shows up as two
        // entries where a single bool would hide it.
        std::vector<bool> answers;
        builder.askToConfirm(MessageKind::Warning, "Send files?", "<b>/etc/passwd</b>", "Build",
                             [&answers](bool confirmed) { answers.push_back(confirmed); });
        const std::vector<QMessageBox*> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        QMessageBox* box = boxes[0];
        EXPECT_EQ(box->windowTitle().toStdString(), "Send files?");
        EXPECT_EQ(box->text().toStdString(), "<b>/etc/passwd</b>");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_TRUE(answers.empty()) << "answered before the user chose";
        // The clicks and keys below need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QAbstractButton* confirm = nullptr;
        // The confirm button carries the caller's own label, so it is found by its text; Cancel is
        // a standard button and can be asked for directly.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Build") {
                confirm = button;
            }
        }
        ASSERT_NE(confirm, nullptr);
        switch (c.way) {
        case Way::Confirm:
            QTest::mouseClick(confirm, Qt::LeftButton);
            break;
        case Way::Cancel:
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        // Return has to close the box as well, since the wait below applies to each way, and the
        // answer must still be no.
        case Way::Return:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Way::Close:
            box->close();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return messageBoxes().empty(); }));
        // Gives a second answer that is still queued the chance to arrive before the list is
        // compared.
        QApplication::processEvents();
        EXPECT_EQ(answers, std::vector<bool>{c.agreed});
    }
}

TEST_F(QtUIBuilderTest, TheSettingsWindowClosedWithoutApplyingChangesNothingAndGivesADefaultConfiguration) {
    ApplicationConfig config;
    config.tokenId = "kept";
    config.projects = {"/somewhere"};
    // Set before the call, which does not return until its window is closed.
    closeNextModalWindow();
    const ApplicationConfig result = builder.createApplicationConfigWindow(config);
    // The result is a new, empty configuration and not a copy of the one passed in, so a caller
    // that stored it after a cancel would lose its projects and token.
    EXPECT_TRUE(result.projects.empty());
    EXPECT_TRUE(result.tokenId.empty());
    EXPECT_TRUE(result.deviceNames.empty());
    EXPECT_EQ(config.tokenId, "kept");

    // Each timer closes one window and then goes, so the second blocking call needs its own.
    closeNextModalWindow();
    EXPECT_TRUE(builder.createNewProjectWindow().cancelled());
}

TEST_F(QtUIBuilderTest, TheWelcomeTabOwnsItsController) {
    // Moved into the builder's call below, which leaves this pointer null: from then on the test
    // has no hold on the controller.
    auto controller = std::make_unique<CountingWelcomeController>();
    std::unique_ptr<WelcomeTab> tab = builder.createWelcomeTab(std::move(controller));
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->getShowable(), nullptr);
}

} // namespace
