/*
 * Drives a circuit tab through its real window with pointer, mouse and key events and checks the
 * board against the file the tab saves. The fixture writes a project to disk, opens its circuit
 * and waits for the editor to be ready. After each edit the first test reads the saved file into a
 * fresh tab and compares the two drawings as sorted lists of shapes. The second test checks that
 * edits and mode changes leave the highlighted part highlighted and that Delete removes it alone.
 * Parts are looked up by name each time, since edits build the widgets again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/EditorFakes.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/ThemeColor.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "editor/qt/painters/SchematicTextItem.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/AppCoreHarness.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/circuit/ItemConfigSelect.h"
#include "tabs/circuit/ItemConfigTextEntry.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

// A port driving a resistor through a wire, and a capacitor below them.
const char* const kCircuit = R"(is_main: true
widgets:
  - type_: AnalogOutput
    x: -40
    y: 0
    attributes:
      orient: 1.000000+0.000000j
      Name: AOut1
      Port: -1
  - type_: Wire
    x: -20
    y: 0
    attributes:
      orient: 1.000000+0.000000j
      Name: W1
      length: 20
  - type_: Resistor
    x: 0
    y: 0
    attributes:
      orient: 1.000000+0.000000j
      Name: R1
      Resistance: 4.70
      ShowValue: true
  - type_: Capacitor
    x: 0
    y: 40
    attributes:
      orient: 1.000000+0.000000j
      Name: C1
      Capacitance: 0.001
      ShowValue: false
)";

// Rounds a coordinate to hundredths so that floating point noise does not tell two equal drawings
// apart: 1.237 becomes 123.7, then 124, then 1.24. For -0.004 the steps are -0.4, -0, -0 and,
// after adding zero, 0, which prints as 0.00 and not -0.00.
std::string rounded(double value) {
    std::ostringstream out;
    // Plus zero turns a rounded -0 into 0.
    out << std::fixed << std::setprecision(2) << std::round(value * 100.0) / 100.0 + 0.0;
    return out.str();
}

std::string points(const QPolygonF& polygon) {
    std::string text;
    for (const QPointF& point : polygon) {
        text += ' ' + rounded(point.x()) + ',' + rounded(point.y());
    }
    return text;
}

// Everything the board shows, whatever its colours: each visible shape's kind, text and geometry on the scene, as a
// sorted list.
std::vector<std::string> drawnBoard(QGraphicsScene& scene) {
    std::vector<std::string> shapes;
    for (QGraphicsItem* shape : scene.items()) {
        if (!shape->isVisible()) {
            continue;
        }
        // Geometry is taken in scene coordinates, so a shape that was moved by its position and
        // one rebuilt at the new place give the same text.
        const QTransform toScene = shape->sceneTransform();
        std::string line = typeid(*shape).name();
        if (const auto* text = dynamic_cast<const SchematicTextItem*>(shape)) {
            line += " \"" + text->getText() + "\"";
        }
        if (const auto* segment = dynamic_cast<const QGraphicsLineItem*>(shape)) {
            const QLineF onScene = toScene.map(segment->line());
            line += points(QPolygonF({onScene.p1(), onScene.p2()}));
        } else if (const auto* path = dynamic_cast<const QGraphicsPathItem*>(shape)) {
            const QPainterPath onScene = toScene.map(path->path());
            // A path is told by its element count and bounding box, which is coarser than its
            // points: two paths that agree in both count as equal.
            line += " elements " + std::to_string(onScene.elementCount()) + points(onScene.boundingRect());
        } else if (const auto* box = dynamic_cast<const QGraphicsRectItem*>(shape)) {
            // The corners are mapped as a polygon, not as a rectangle, so a rotation shows in
            // their order even where the outline stays the same.
            line += points(toScene.map(QPolygonF(box->rect())));
        } else if (const auto* round = dynamic_cast<const QGraphicsEllipseItem*>(shape)) {
            line += points(toScene.map(QPolygonF(round->rect())));
        } else {
            // Any other shape is told by where its origin and two unit points land, which fixes
            // position, rotation and scale: a quarter turn at 5,5 gives 5,5 then 5,6 then 4,5.
            line += points(toScene.map(QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)})));
        }
        shapes.push_back(line);
    }
    // The scene lists items by stacking order, which may differ between an edited board and a
    // fresh one; sorting drops that order but keeps duplicates, so a shape drawn twice still shows
    // as a difference.
    std::sort(shapes.begin(), shapes.end());
    return shapes;
}

std::vector<std::string> drawnTexts(QGraphicsScene& scene) {
    std::vector<std::string> texts;
    for (QGraphicsItem* shape : scene.items()) {
        if (const auto* text = dynamic_cast<const SchematicTextItem*>(shape); text != nullptr && text->isVisible()) {
            texts.push_back(text->getText());
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A project on disk with one circuit, opened in a circuit tab the studio's builder makes, shown in its own window
// and driven through that window: the pointer of the window system, mouse presses, keys, the item window.
class CircuitBoardEditsTest : public testing::Test {
protected:
    // The item factory is given to the builder before the tab is made from it. Both waits at the
    // end matter: until the editor has a controller and is in mode 0, input from a test would come
    // too early.
    void SetUp() override {
        folder = core.writeProject("demo", {{"circuit/main.yml", kCircuit}});
        ASSERT_TRUE(core.openProject("demo"));
        builder.setCircuitItemFactory(&core.circuitFactory);
        std::unique_ptr<ResourceDTO> loaded = core.projectService.loadResource({"projects", "demo", "circuit", "main"});
        ASSERT_TRUE(loaded && loaded->resource);
        tab.reset(dynamic_cast<QtCircuitTab*>(
            builder
                .createResourceTab(std::make_unique<ResourceTabController>(core.projectService, core.navigation,
                                                                           core.accessories, core.saves),
                                   std::move(loaded), "circuit")
                .release()));
        ASSERT_NE(tab, nullptr);
        root = static_cast<QWidget*>(tab->getShowable());
        root->resize(1000, 700);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        // The view is fitted to the parts shortly after opening; the move mode starts then.
        ASSERT_TRUE(QTest::qWaitFor([this] { return tab->getEditor()->getCurrentController() != nullptr; }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return tab->getEditor()->getState().mode == 0; }));
    }

    // Runs even when SetUp stopped at a failed assertion, so tab may be null here. The tab goes
    // first, while the factory, the builder and the core it was made with are still there.
    void TearDown() override {
        tab.reset();
        builder.setCircuitItemFactory(nullptr);
    }

    std::string savedText() const { return ostrel_test::readFile(folder / "circuit" / "main.yml"); }

    // The board a fresh tab draws from the saved file.
    std::vector<std::string> freshBoard() {
        // The file is parsed anew and none of the open tab's circuit is reused, so the second
        // drawing depends on what was saved. The fresh tab is never shown on screen; an item's
        // visibility belongs to the scene and does not need a window.
        const std::filesystem::path file = folder / "circuit" / "main.yml";
        std::ifstream stream(file, std::ios::binary);
        std::unique_ptr<Resource> parsed =
            StudioCircuitParser(&core.circuitFactory).read(stream, std::filesystem::file_size(file)).take();
        std::shared_ptr<Circuit> circuit(dynamic_cast<Circuit*>(parsed.release()));
        EXPECT_NE(circuit, nullptr);
        if (!circuit) {
            return {};
        }
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, file.string(), "yml");
        std::unique_ptr<ResourceTab> fresh = builder.createResourceTab(
            std::make_unique<editor_test::RecordingResources>(), std::make_unique<ResourceDTO>(circuit), "circuit");
        auto* freshTab = dynamic_cast<QtCircuitTab*>(fresh.get());
        return freshTab != nullptr ? drawnBoard(*freshTab->getBoard()->getScene()) : std::vector<std::string>{};
    }

    QGraphicsScene& scene() { return *tab->getBoard()->getScene(); }

    // The global point of a design point of the board.
    QPoint global(double x, double y) {
        // Design units are scaled by mPx to the scene, then mapped to the viewport and the screen:
        // with an mPx of 4, the point 0,10 is 0,40 on the scene. The view's zoom and scrolling
        // come in through mapFromScene.
        QGraphicsView* view = tab->getBoard()->getView();
        const double mPx = tab->getBoard()->getmPx();
        return view->viewport()->mapToGlobal(view->mapFromScene(QPointF(x * mPx, y * mPx)));
    }
    // The middle of a part's hit area.
    QPoint partCentre(const std::string& name) {
        WidgetBase* widget = tab->getGraphics()->getWidgetByName(name);
        EXPECT_NE(widget, nullptr) << name;
        if (widget == nullptr) {
            return {};
        }
        const auto* painter = dynamic_cast<const CanvasWidgetPainter*>(widget->painter.get());
        QGraphicsView* view = tab->getBoard()->getView();
        return view->viewport()->mapToGlobal(view->mapFromScene(painter->getBoundary()->sceneBoundingRect().center()));
    }

    // The window system's pointer to a global point, and the move seen by the window.
    void pointTo(QPoint at) {
        // The window system may move the pointer a little later, so the test waits until the
        // position reads back before it sends the move event to the window.
        QCursor::setPos(at);
        ASSERT_TRUE(QTest::qWaitFor([at] { return QCursor::pos() == at; }));
        QTest::mouseMove(root->windowHandle(), root->mapFromGlobal(at));
        QApplication::processEvents();
    }
    // Presses go to the window and not to a child widget, so Qt picks the widget under the point
    // as it does for a real click.
    void press(QPoint at) { QTest::mousePress(root->windowHandle(), Qt::LeftButton, {}, root->mapFromGlobal(at)); }
    void release(QPoint at) { QTest::mouseRelease(root->windowHandle(), Qt::LeftButton, {}, root->mapFromGlobal(at)); }
    void click(QPoint at) {
        pointTo(at);
        press(at);
        release(at);
        QApplication::processEvents();
    }
    // Control is the default because the copy, paste, undo and other letter shortcuts are sent
    // with it; Delete and Escape have to pass Qt::NoModifier.
    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(root->windowHandle(), pressed, modifiers);
        QApplication::processEvents();
    }
    // A spot of the board's view with no part under it, near one of its corners.
    QPoint emptySpot() {
        QGraphicsView* view = tab->getBoard()->getView();
        const QRect inner = view->viewport()->rect().adjusted(20, 20, -20, -20);
        // The corners are tried anew at each call, as one that a placed or pasted part has covered
        // is then passed over. If all four are taken the test is marked failed but the caller
        // still gets a point back.
        for (const QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
            if (view->items(corner).isEmpty()) {
                return view->viewport()->mapToGlobal(corner);
            }
        }
        ADD_FAILURE() << "no empty spot on the board";
        return view->viewport()->mapToGlobal(inner.topLeft());
    }

    // Opens the part's item window with a double click, lets `fill` change it and applies it.
    void editInWindow(const std::string& name, const std::function<void(QtItemConfigWindow&)>& fill) {
        const QPoint at = partCentre(name);
        pointTo(at);
        QTest::mouseDClick(root->windowHandle(), Qt::LeftButton, {}, root->mapFromGlobal(at));
        // Closing may hide the window or delete it; the guarded pointer becomes null in the second
        // case, and the wait after Apply takes either as closed. A window that stays visible has
        // refused the values.
        QPointer<QtItemConfigWindow> window;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* found = dynamic_cast<QtItemConfigWindow*>(top); found != nullptr && found->isVisible()) {
                    window = found;
                }
            }
            return !window.isNull();
        })) << "no item window for "
            << name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        fill(*window);
        clickOn(window->applyButton->label);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); })) << "Apply refused";
        QApplication::processEvents();
    }

    // A click on a widget of any window where the user would give it: the window system's pointer goes there too.
    static void clickOn(QWidget* widget, QPoint local = QPoint(-1, -1)) {
        // The point -1,-1 stands for the widget's centre. The event is sent to the widget's top
        // window, so the point is mapped to that window, which must already be shown to have a
        // handle.
        const QPoint at = local == QPoint(-1, -1) ? widget->rect().center() : local;
        const QPoint globalAt = widget->mapToGlobal(at);
        QCursor::setPos(globalAt);
        ASSERT_TRUE(QTest::qWaitFor([globalAt] { return QCursor::pos() == globalAt; }));
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
        QApplication::processEvents();
    }

    static void typeInto(QtItemConfigWindow& window, const std::string& field, const std::string& text) {
        auto* view = dynamic_cast<ItemConfigTextEntry*>(window.views.at(field).get());
        ASSERT_NE(view, nullptr) << field;
        QLineEdit* line = dynamic_cast<QtTextEntryWidget&>(*view->entry).lineEdit;
        clickOn(line);
        // Selecting all first makes the typed text replace the old value: 4.70 becomes 10.0 and
        // not a mix of both.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QString::fromStdString(text));
    }

    static void choose(QtItemConfigWindow& window, const std::string& field, const std::string& entry) {
        auto* view = dynamic_cast<ItemConfigSelect*>(window.views.at(field).get());
        ASSERT_NE(view, nullptr) << field;
        QComboBox* box = dynamic_cast<QtSelectorWidget&>(*view->selector).comboBox;
        const int index = box->findText(QString::fromStdString(entry));
        ASSERT_GE(index, 0) << entry;
        clickOn(box);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        const QModelIndex row = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
        // A row outside the visible part of the list would have its rectangle outside the viewport
        // and the click would miss, so the list is scrolled before the rectangle is read.
        list->scrollTo(row);
        clickOn(list->viewport(), list->visualRect(row).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
        ASSERT_EQ(box->currentText().toStdString(), entry);
    }

    std::set<std::string> partNames() {
        std::set<std::string> names;
        for (const auto& entry : tab->getGraphics()->getWidgets()) {
            names.insert(entry.first);
        }
        return names;
    }
    // The parts the board shows selected: their outline in the highlight colour.
    std::set<std::string> shownSelected() {
        // The selection is read from the outline colours and not from the editor's state, so the
        // tests compare with what the user sees.
        const QColor mark = themeColor(*builder.getAssetManager(), "circuit_highlight");
        std::set<std::string> names;
        for (const auto& [name, widget] : tab->getGraphics()->getWidgets()) {
            const auto* painter = dynamic_cast<const CanvasWidgetPainter*>(widget->painter.get());
            if (painter != nullptr && painter->getBoundary()->pen().color() == mark) {
                names.insert(name);
            }
        }
        return names;
    }

    AssetsLoader loader{"light"};
    // Members are made from top to bottom, and the builder takes argv and the loader, so the text,
    // the array over it and the loader come first. argv ends with null as a program's argument
    // list does.
    std::string argument = "studio";
    char* argv[2] = {argument.data(), nullptr};
    ostrel_test::AppCoreHarness core;
    QtUIBuilder builder{1, argv, loader};
    std::filesystem::path folder;
    std::unique_ptr<QtCircuitTab> tab;
    QWidget* root = nullptr;
};

TEST_F(CircuitBoardEditsTest, AfterEveryKindOfEditTheBoardShowsWhatTheSavedFileHolds) {
    struct Edit {
        std::string name;
        std::function<void()> perform;
        std::string textShown; // a text the edit puts on the board; empty when it shows none of its own
    };
    // The edits run in this order on one board and build on each other: C1 is renamed to C7, so
    // the later paste copies C7 and its copy takes the freed name C1.
    const std::vector<Edit> edits{
        {"move",
         [&] {
             const QPoint from = partCentre("R1");
             pointTo(from);
             press(from);
             // The difference of two mapped points turns ten design units into screen pixels at
             // the current zoom.
             pointTo(from + (global(0, 10) - global(0, 0)));
             release(from + (global(0, 10) - global(0, 0)));
         },
         ""},
        {"rotate with the pointer off the part",
         [&] {
             click(partCentre("R1"));
             pointTo(emptySpot());
             key(Qt::Key_R);
         },
         ""},
        {"value in the item window",
         [&] { editInWindow("R1", [](QtItemConfigWindow& window) { typeInto(window, "Resistance", "10.0"); }); },
         "10.0"},
        {"port in the item window",
         [&] { editInWindow("AOut1", [](QtItemConfigWindow& window) { choose(window, "Port", "0"); }); }, "AOut : 0"},
        {"name in the item window",
         [&] { editInWindow("C1", [](QtItemConfigWindow& window) { typeInto(window, "Name", "C7"); }); }, "C7"},
        {"paste",
         [&] {
             click(partCentre("C7"));
             key(Qt::Key_C);
             pointTo(emptySpot());
             key(Qt::Key_V);
         },
         "C1"},
        {"undo", [&] { key(Qt::Key_Z); }, ""},
        {"redo", [&] { key(Qt::Key_Y); }, "C1"},
    };

    std::string before = savedText();
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // An assertion that fails in a helper or lambda leaves only that function, so this stops
        // the test instead of going on with a half-done edit.
        ASSERT_NO_FATAL_FAILURE(edit.perform());
        const std::string saved = savedText();
        // Without this check an edit that did nothing would pass, since the unchanged board and
        // the unchanged file still agree.
        EXPECT_NE(saved, before) << "nothing was saved";
        before = saved;
        EXPECT_EQ(drawnBoard(scene()), freshBoard());
        if (!edit.textShown.empty()) {
            EXPECT_THAT(drawnTexts(scene()), testing::Contains(edit.textShown));
        }
    }
    // The history went back and forth over the paste: undo took the copy away, redo brought it back.
    EXPECT_NE(tab->getGraphics()->getWidgetByName("C1"), nullptr);
}

// Edits that build the widgets again, and modes that change their looks, leave the selection as it was; the board
// shows it again, so that Delete takes exactly the parts the user sees selected.
TEST_F(CircuitBoardEditsTest, AfterARebuildTheSelectionIsShownAndDeleteTakesWhatIsShown) {
    struct Case {
        std::string name;
        std::function<void()> before; // an edit before the part is selected, if any
        std::string selected;
        std::function<void()> rebuild; // with the part selected, what builds the widgets again or takes their looks
        bool saves = true;
    };
    const auto nothing = [] {};
    // The cases share one board, and each deletes the part it selected. The first removes C1 but
    // leaves its pasted copy C2, which the second selects; R1 is rotated there and removed in the
    // third, and AOut1 goes last.
    const std::vector<Case> cases{
        {"paste", nothing, "C1",
         [&] {
             key(Qt::Key_C);
             pointTo(emptySpot());
             key(Qt::Key_V);
         }},
        {"undo",
         [&] {
             // The edit to undo is made on R1, not on the part selected afterwards, so the undo
             // rebuilds the board while C2 is the selection.
             click(partCentre("R1"));
             key(Qt::Key_R);
         },
         "C2", [&] { key(Qt::Key_Z); }},
        {"placement", nothing, "R1",
         [&] {
             clickOn(static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Ground).getShowable()));
             click(emptySpot());
         }},
        {"the wire mode and back", nothing, "AOut1",
         [&] {
             key(Qt::Key_W);
             key(Qt::Key_Escape, Qt::NoModifier);
         },
         false},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        ASSERT_NO_FATAL_FAILURE(tried.before());
        click(partCentre(tried.selected));
        ASSERT_EQ(shownSelected(), std::set<std::string>{tried.selected});
        const std::string saved = savedText();
        ASSERT_NO_FATAL_FAILURE(tried.rebuild());
        if (tried.saves) {
            ASSERT_NE(savedText(), saved) << "the widgets were not built again";
        }
        EXPECT_EQ(shownSelected(), std::set<std::string>{tried.selected});

        const std::set<std::string> shown = shownSelected();
        // Taken before Delete, as both the highlight and the name are gone afterwards; the removed
        // parts are then compared with what was shown, not with the name that was clicked.
        const std::set<std::string> partsBefore = partNames();
        key(Qt::Key_Delete, Qt::NoModifier);
        std::set<std::string> removed;
        for (const std::string& name : partsBefore) {
            if (partNames().count(name) == 0) {
                removed.insert(name);
            }
        }
        EXPECT_EQ(removed, shown);
    }
}

} // namespace
