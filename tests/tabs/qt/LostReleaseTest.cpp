#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>

#include "editor/EditorFakes.h"
#include "editor/modes/MoveEditorController.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/resources/Circuit.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/qt/CircuitTabOnScreen.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"

namespace {

using circuit_tab_test::part;

// A press on a part of the board whose release never reaches the board must not leave the part hanging on the
// pointer: the board ends the drag itself.
class LostReleaseTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (const DesignItem& placed : {part(factory, CircuitItemsSpec::Resistor, "R1", 20, 10),
                                         part(factory, CircuitItemsSpec::Ground, "G1", 60, 30)}) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        auto resources = std::make_unique<editor_test::RecordingResources>();
        saves = &resources->saved;
        ASSERT_NO_FATAL_FAILURE(show(std::make_unique<QtCircuitTab>(
            std::move(resources), &assets, std::make_unique<ResourceDTO>(circuit), clipboard, &builder, factory)));
    }

    Position<double> placeOf(const std::string& name) const {
        const DesignItem& item = tab->getGraphics()->getWidgetByName(name)->item;
        return {item.x, item.y};
    }
    // A press on the part, the pointer on it first.
    void pressOn(const std::string& name) {
        const QPoint at = windowPointOf(name);
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput(root()).press(at);
        assets.advance(0);
    }
    // The pointer moved with no button down, as the user moves it afterwards.
    void hoverTo(QPoint at) {
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput(root()).move(at);
        assets.advance(0);
    }
    QPoint awayFrom(const std::string& name) const { return windowPointOf(name) + QPoint(150, 90); }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    ostrel_test::ScriptedAccessoryBuilder builder;
    std::vector<Design>* saves = nullptr;
};

// A message opens while the button is down on a part; the release goes to the message, not to the board. Whatever
// the user does next on the board, moving the pointer or pressing on another part, the part pressed stays where it
// is and nothing is saved.
TEST_F(LostReleaseTest, AWindowOpenedMidDragTakesTheReleaseAndTheDragEndsWithTheNextMoveOrPress) {
    for (const bool pressNext : {false, true}) {
        SCOPED_TRACE(pressNext ? "pressed on another part" : "moved away");
        const Position<double> before = placeOf("R1");
        const QPoint at = windowPointOf("R1");
        ASSERT_NO_FATAL_FAILURE(pressOn("R1"));

        QPointer<QMessageBox> box = showQtMessage(MessageKind::Error, "Cannot save", "The file is read-only.");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        board_test::WindowInput(root()).release(at);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 10000));
        root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
        assets.advance(0);

        if (pressNext) {
            const QPoint other = windowPointOf("G1");
            ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(other)));
            board_test::WindowInput(root()).click(other);
            assets.advance(0);
        } else {
            ASSERT_NO_FATAL_FAILURE(hoverTo(awayFrom("R1")));
        }
        EXPECT_EQ(placeOf("R1").x, before.x);
        EXPECT_EQ(placeOf("R1").y, before.y);
        EXPECT_TRUE(saves->empty()) << "nothing was moved, so nothing was saved";
        auto* move = dynamic_cast<MoveEditorController*>(tab->getEditor()->getCurrentController());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getSelection(), (std::set<std::string>{pressNext ? "G1" : "R1"}));
    }
}

} // namespace
