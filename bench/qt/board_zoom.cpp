#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/ShapeStamps.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/ApplicationConfig.h"
#include "support/NullAccessoryBuilder.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

// One wheel step on the circuit board with a 1,000-part circuit on it: the zoom itself and the frame that follows.
// A frame must stay under 16 ms for the wheel to feel smooth. The parts are drawn by the circuit graphics of a tab,
// with their pin markers, as the user sees them. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (xcb under xvfb-run measures the flush to the display as well).

namespace {

constexpr int kParts = 1000;
constexpr int kColumns = 40;
constexpr double kSpacing = 8.0; // design units between neighbouring parts

// Counts the frames the viewport paints.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    long paints = 0;
};

class WheelCounter : public BoardEventsController {
public:
    void receiveEvent(BoardEvent event) override {
        if (event.type == BoardEventType::Wheel) {
            ++wheels;
        }
    }
    long wheels = 0;
};

// The board of an open circuit tab: each part drawn by its circuit painter (lines, arcs, name), and a marker on every
// pad position.
class Board {
public:
    Board() {
        canvas.resize(1280, 800);
        canvas.show();
        canvas.setController(&wheels);
        canvas.getView()->viewport()->installEventFilter(&paints);
        const std::vector<CircuitItemsSpec::ID> kinds = {
            CircuitItemsSpec::Resistor,  CircuitItemsSpec::Inductor,
            CircuitItemsSpec::Capacitor, CircuitItemsSpec::Diode,
            CircuitItemsSpec::Switch,    CircuitItemsSpec::Mosfet,
            CircuitItemsSpec::VoltageDC, CircuitItemsSpec::CurrentMeasurement};
        for (int k = 0; k < kParts; ++k) {
            auto item = factory.createItem(kinds[k % kinds.size()]);
            item->x = (k % kColumns) * kSpacing;
            item->y = (k / kColumns) * kSpacing;
            item->attributes["Name"] = item->spec.shortName + std::to_string(k + 1);
            graphics.buildWidgetFromItem(*item);
        }
        graphics.refreshDesign();
        if (graphics.getWidgets().size() != static_cast<std::size_t>(kParts)) {
            throw std::runtime_error("the circuit did not load whole");
        }
        expectedItems = canvas.getScene()->items().size();
        QApplication::processEvents();
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    // The theme is loaded before the board takes its background from it.
    struct Theme {
        Theme() { AssetsLoader("light").loadAssets(&manager); }
        QtAssetManager manager;
    } theme;
    QtAssetManager& manager = theme.manager;
    DesignBoardCanvas canvas{manager, static_cast<double>(manager.getmPx())};
    double gridStep = 1.0;
    ostrel_test::NullAccessoryBuilder dialogs;
    CircuitGraphics graphics{canvas, &gridStep, manager, dialogs, factory};
    PaintCounter paints;
    WheelCounter wheels;
    qsizetype expectedItems = 0;
};

// Built on first use and let go before the application object, which its widgets need.
std::unique_ptr<Board> theBoard;

Board& board() {
    if (!theBoard) {
        theBoard = std::make_unique<Board>();
    }
    return *theBoard;
}

void sendWheel(QWidget* viewport, int delta) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// First argument 0: at zoom 1, part of the circuit in view; 1: zoomed out so that all 1,000 parts are in view.
// Second argument 1: each step paints its frame at once; 0: the step alone, as the board handles the wheel; 2: each
// step paints its frame with none of the shapes' stamps kept from before, as at the first visit of a zoom.
void BM_WheelZoomStep(benchmark::State& state) {
    Board& b = board();
    CustomGraphicsView* view = b.canvas.getView();
    QWidget* viewport = view->viewport();
    const bool whole = state.range(0) == 1;
    const bool frames = state.range(1) >= 1;
    const bool fresh = state.range(1) == 2;
    const double mPx = b.canvas.getmPx();
    b.canvas.centerAt((kColumns - 1) * kSpacing / 2, (kParts / kColumns - 1) * kSpacing / 2, whole ? 0.35 : 1.0);
    const int baseSteps = view->getZoomSteps();
    if (whole) {
        // Every part's centre must lie in view at the lower of the two zooms.
        const QRectF shown = view->mapToScene(viewport->rect()).boundingRect();
        const QRectF parts(0, 0, (kColumns - 1) * kSpacing * mPx, (kParts / kColumns - 1) * kSpacing * mPx);
        if (!shown.contains(parts)) {
            state.SkipWithError("the circuit is not wholly in view");
            return;
        }
    }
    const long paintsBefore = b.paints.paints;
    const long wheelsBefore = b.wheels.wheels;
    long steps = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            painting::clearStamps();
            state.ResumeTiming();
        }
        const bool in = steps % 2 == 0;
        sendWheel(viewport, in ? 120 : -120);
        if (frames) {
            viewport->repaint();
        }
        const int expected = baseSteps + (in ? 1 : 0);
        if (view->getZoomSteps() != expected || std::abs(view->getZoom() - std::pow(1.3, expected)) > 1e-12) {
            state.SkipWithError("the wheel did not reach the expected zoom");
            return;
        }
        ++steps;
    }
    if (frames && b.paints.paints - paintsBefore != steps) {
        state.SkipWithError("not every step painted a frame");
        return;
    }
    if (b.wheels.wheels - wheelsBefore != steps) {
        state.SkipWithError("not every step published its wheel event");
        return;
    }
    if (b.canvas.getScene()->items().size() != b.expectedItems) {
        state.SkipWithError("the scene lost or gained items");
        return;
    }
    state.SetItemsProcessed(steps);
    state.counters["parts"] = kParts;
    state.counters["scene_items"] = static_cast<double>(b.expectedItems);
}
// aim BM_WheelZoomStep: under 16 ms per step
BENCHMARK(BM_WheelZoomStep)
    ->ArgNames({"whole", "frame"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBoard.reset();
    return 0;
}
