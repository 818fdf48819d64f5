#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StudioOnBus.h"
#include "app/NavigationService.h"
#include "dashboard/qt/PlotWidget.h"
#include "e2e/qt/StudioDriving.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A monitor with plots opened from the explorer in the studio's own window: the window stays the one native window
// it was, drawn with the raster painter. A plot drawn through OpenGL made the toolkit replace the whole window by
// one composed through OpenGL (the screen black meanwhile, a window manager's placement lost), and from then on every
// repaint of every tab went through OpenGL.

namespace monitor_window_test {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kStepTimeoutMs = 30000;

// Counts the paints of every widget of the application.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return QObject::eventFilter(watched, event);
    }
    std::map<QObject*, long> paints;
};

class MonitorWindowTest : public StudioOnBusTest {
protected:
    MonitorWindowTest() {
        std::string dashboard = "widgets:\n";
        for (int p = 0; p < 2; ++p) {
            dashboard += "  - type_: Plot\n    x: " + std::to_string(5 + 70 * p) +
                         "\n    y: 5\n    attributes:\n      orient: 1.000000+0.000000j\n      Min/Max: \"\"\n"
                         "      Name: P" +
                         std::to_string(p) + "\n      Signal: speed\n      TimeSpan: 1.0\n";
        }
        ostrel_test::writeFile(projects / "alpha" / "monitor" / "m1.yml", dashboard);
        ostrel_test::writeFile(configFile(), ostrel_test::studioSettings({projects / "alpha"}));
        start();
        QApplication::instance()->installEventFilter(&counter);
    }

    ~MonitorWindowTest() override { QApplication::instance()->removeEventFilter(&counter); }

    // The monitor's plots in the window, once each has painted on the window as it is on screen.
    std::vector<PlotWidget*> paintedPlots() {
        std::vector<PlotWidget*> plots;
        if (window().windowHandle() == nullptr || !window().windowHandle()->isExposed()) {
            return plots;
        }
        for (QGraphicsView* view : window().findChildren<QGraphicsView*>()) {
            auto* plot = dynamic_cast<PlotWidget*>(view);
            if (plot != nullptr && plot->isVisible() && counter.paints[plot->viewport()] > 0) {
                plots.push_back(plot);
            }
        }
        return plots;
    }

    PaintCounter counter;
};

} // namespace monitor_window_test

using monitor_window_test::MonitorWindowTest;

TEST_F(MonitorWindowTest, AMonitorOfPlotsOpenedFromTheExplorerKeepsTheMainWindowARasterWindow) {
    window().resize(1200, 800);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window(), monitor_window_test::kStepTimeoutMs));
    const WId before = window().winId();
    ASSERT_EQ(window().windowHandle()->surfaceType(), QSurface::RasterSurface);

    QLabel* row = showRow(toolkit->getExplorerTree(), {"root", "projects", "alpha", "monitor", "m1"});
    ASSERT_NE(row, nullptr) << "the monitor's row did not show";
    click(row);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* tab = dynamic_cast<QtMonitorTab*>(
                builder->getNavigationService().getTabCache().get({"projects", "alpha", "monitor", "m1"}).get());
            return tab != nullptr && paintedPlots().size() == 2;
        },
        monitor_window_test::kStepTimeoutMs))
        << "the monitor's two plots were not drawn";

    EXPECT_EQ(window().winId(), before) << "the main window was replaced by another native window";
    EXPECT_EQ(window().windowHandle()->surfaceType(), QSurface::RasterSurface)
        << "the main window composes through OpenGL";
    EXPECT_FALSE(holdsOpenGLWidget(window()));
    EXPECT_TRUE(window().isVisible());
}
