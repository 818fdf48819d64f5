// Include before any Qt header (see LogFixture.h).
#include "LaneStack.h"

#include "ShownLogTab.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/ResourceDTO.h"
#include "tabs/qt/log/QtLogTab.h"
#include "waveviewer/qt/ThemeLookup.h"

namespace {

using wave_viewer::WaveLane;

// How many pixels of an image are within a few steps of a colour.
int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24) {
                ++count;
            }
        }
    }
    return count;
}

// The pixels of a lane's wave and of its grid in an image of its view.
struct Drawn {
    int wave = 0;
    int grid = 0;
    bool full() const { return wave > 100 && grid > 100; }
};

Drawn drawnIn(const QImage& image, WaveLane& lane) {
    QtAssetManager& theme = ostrel_test::lightTheme();
    return {pixelsOf(image, wave_viewer::theme::colour(&theme, lane.waves.front()->colorName)),
            pixelsOf(image, wave_viewer::theme::colour(&theme, "wave_studio_groove"))};
}

// What the display shows of a lane's view, right of its value labels: the lane as the user sees it, as the window last
// drew it. (A grab of the viewport is no witness: it paints the viewport afresh.)
QImage onScreen(WaveLane& lane) {
    QWidget* viewport = lane.view->viewport();
    const QPoint at = viewport->mapToGlobal(QPoint(viewport->width() / 4, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), viewport->width() * 3 / 4, viewport->height())
        .toImage();
}

// A log tab of four signals, every lane in sight.
struct DragTab : waveviewer_test::ShownLogTab {
    DragTab() : ShownLogTab(lane_stack::recordedLog(4, 4001, 0.0025, 0.0), QSize(1000, 900), QPoint(10, 10)) {}
    std::vector<WaveLane*> lanesOnScreen() {
        std::vector<WaveLane*> lanes;
        QLayout* layout = tab->viewer->lanesLayout;
        for (int i = 0; i + 1 < layout->count(); ++i) {
            for (const auto& lane : tab->viewer->waveLanes) {
                if (layout->itemAt(i)->widget() == lane->widget) {
                    lanes.push_back(lane.get());
                }
            }
        }
        return lanes;
    }
    // The lanes whose view the display does not show with its wave and its grid, once every lane has had 10 s to.
    std::vector<std::string> emptyLanes() {
        std::vector<std::string> empty;
        for (const auto& lane : tab->viewer->waveLanes) {
            WaveLane& shown = *lane;
            if (!QTest::qWaitFor([&shown] { return drawnIn(onScreen(shown), shown).full(); }, 10000)) {
                const Drawn drawn = drawnIn(onScreen(shown), shown);
                empty.push_back(shown.waves.front()->name + " (wave " + std::to_string(drawn.wave) + ", grid " +
                                std::to_string(drawn.grid) + " pixels)");
            }
        }
        return empty;
    }
};

// The user drags a lane by its panel: the button goes down on its name, the pointer moves in steps `places` lanes
// down (up when negative) and the button comes up there. `during` looks at the viewer while the button is held.
void dragLane(WaveLane& lane, int places, const std::function<void()>& during) {
    auto* panel = static_cast<QWidget*>(lane.control.getShowable());
    const QPoint start = lane.control.nameLabel->mapTo(panel, lane.control.nameLabel->rect().center());
    const int distance = places * lane.widget->height();
    // The pointer's way on the display: the panel itself moves as the lane takes new places.
    const QPoint from = panel->mapToGlobal(start);
    QCursor::setPos(from);
    QTest::mousePress(panel, Qt::LeftButton, {}, start);
    constexpr int STEPS = 8;
    for (int i = 1; i <= STEPS; ++i) {
        const QPoint to = from + QPoint(0, distance * i / STEPS);
        QCursor::setPos(to);
        QTest::mouseMove(panel, panel->mapFromGlobal(to));
        QApplication::processEvents();
    }
    during();
    QTest::mouseRelease(panel, Qt::LeftButton, {}, panel->mapFromGlobal(from + QPoint(0, distance)));
}

} // namespace

// A drag takes a picture of the lane for the pointer to carry; that picture once emptied the lane's drawing buffer
// (when the lanes drew on OpenGL viewports), and the lane showed black, without wave or grid, until the next zoom
// repainted it.
TEST(LaneDrag, EveryLaneShowsItsWaveAndGridAfterEachDragAndThePictureCarriedShowsTheDraggedOnes) {
    DragTab tab;
    ASSERT_EQ(tab.lanesOnScreen().size(), 4u);
    ASSERT_EQ(tab.emptyLanes(), std::vector<std::string>{});

    // Down and up, the top lane, a middle one and the bottom one, each dropped on another lane's place.
    const std::vector<std::pair<std::size_t, int>> drags{{0, 2}, {3, -3}, {1, 1}, {2, -2}, {0, 3}, {1, -1}};
    for (std::size_t d = 0; d < drags.size(); ++d) {
        SCOPED_TRACE("drag " + std::to_string(d + 1));
        std::vector<WaveLane*> order = tab.lanesOnScreen();
        const auto [from, places] = drags[d];
        WaveLane& dragged = *order[from];
        Drawn carried;
        dragLane(dragged, places, [&] {
            QtDragLayoutController& drag = tab.tab->viewer->dragController;
            ASSERT_TRUE(drag.floatingFrame && drag.floatingFrame->isVisible());
            carried = drawnIn(drag.floatingFrame->grab().toImage(), dragged);
        });
        EXPECT_GT(carried.wave, 100) << "the picture under the pointer shows the lane's wave";

        WaveLane* moved = order[from];
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(from) + places, moved);
        ASSERT_EQ(tab.lanesOnScreen(), order) << "dropped in its new place";
        EXPECT_EQ(tab.emptyLanes(), std::vector<std::string>{});
    }
}
