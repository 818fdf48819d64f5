#include "dashboard/qt/MonitorPlotWidget.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <memory>

#include "dashboard/qt/DashboardTestSupport.h"
#include "dashboard/qt/PlotTestSupport.h"

namespace {

int mPx() {
    return dashboard_test::lightTheme().getmPx();
}

class MonitorPlotCard : public testing::Test {
protected:
    void make(float width, float height, bool labels = true) {
        auto attributes = std::make_unique<WidgetAttributes>();
        attributes->width = width;
        attributes->height = height;
        card = std::make_unique<MonitorPlotWidget>(dashboard_test::lightTheme(), std::move(attributes), labels);
        window = std::make_unique<QWidget>();
        window->setGeometry(60, 60, 900, 700);
        card->container()->setParent(window.get());
        card->container()->move(10, 10);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The whole card as the screen shows it, once the plot has drawn its latest frame.
    QImage grabCard() {
        if (dashboard_test::grabPlot(*card->plotWidget()).isNull()) {
            return QImage();
        }
        const QPoint origin = card->container()->mapTo(window.get(), QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), origin.x(), origin.y(), card->container()->width(),
                         card->container()->height())
            .toImage();
    }

    static TimedSignalBuffer ramp(int count) {
        TimedSignalBuffer buffer;
        buffer.name = "ramp";
        for (int i = 0; i < count; ++i) {
            buffer.times.push_back(i * 0.01);
            buffer.values.push_back(0.5 + 0.4 * std::sin(i * 0.05));
        }
        return buffer;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<MonitorPlotWidget> card;
};

TEST_F(MonitorPlotCard, IsATitledFrameOverAPlotOfTheAttributesSize) {
    make(40, 30);
    const int w = 40 * mPx(), h = 30 * mPx(), title = 4 * mPx();
    EXPECT_EQ(card->getShowable(), card->container());
    EXPECT_EQ(card->container()->objectName(), "MonitorPlotContainer");
    EXPECT_EQ(card->container()->size(), QSize(w, h));
    EXPECT_EQ(card->titleLabel()->geometry(), QRect(0, 0, w, title));
    EXPECT_EQ(card->titleLabel()->text(), "...");
    EXPECT_EQ(card->plotWidget()->objectName(), "MonitorPlotGraphicsBox");
    EXPECT_EQ(card->plotWidget()->geometry(), QRect(0, title, w, h - title));
    // The plot starts with [0, 1] over one second, its grid drawn at its first resize.
    EXPECT_EQ(card->plotWidget()->min, 0.0);
    EXPECT_EQ(card->plotWidget()->max, 1.0);
    EXPECT_EQ(card->plotWidget()->timeSpan, 1.0);
    EXPECT_GT(card->plotWidget()->gridItemList().size(), 11);
    EXPECT_TRUE(card->plotWidget()->curveItem()->path().isEmpty());
}

TEST_F(MonitorPlotCard, TitleNamesTheSignalAndTheTimeSpan) {
    make(40, 30);
    card->setTimeSpan(10);
    EXPECT_EQ(card->titleLabel()->text(), "... (10.0s)");
    EXPECT_EQ(card->plotWidget()->timeSpan, 10.0);
    card->setSignalName("");
    EXPECT_EQ(card->titleLabel()->text(), " (10.0s)");
    card->setSignalName("motor_current");
    card->setTimeSpan(0.25);
    EXPECT_EQ(card->titleLabel()->text(), "motor_current (0.2s)");
}

TEST_F(MonitorPlotCard, RangeComesFromTheCardsBoundsAfterThePlotWidenedIt) {
    make(40, 30);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    card->setMin(5);
    card->setMax(5);
    EXPECT_EQ(card->plotWidget()->min, 4.0);
    EXPECT_EQ(card->plotWidget()->max, 6.0);
    EXPECT_EQ(card->getMin(), 5.0);
    EXPECT_EQ(card->getMax(), 5.0);
    card->setMin(0);
    EXPECT_EQ(card->plotWidget()->min, 0.0);
    EXPECT_EQ(card->plotWidget()->max, 5.0);
}

TEST_F(MonitorPlotCard, KeepsItsOwnCopyOfTheHistoryAndDrawsItAtOnce) {
    make(40, 30);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    const QPainterPath drawn = card->plotWidget()->curveItem()->path();
    EXPECT_EQ(drawn.elementCount(), 100);
    buffer.values.assign(100, 0.0);
    buffer.name = "changed";
    EXPECT_EQ(card->plotWidget()->buffer.name, "ramp");
    EXPECT_NE(card->plotWidget()->buffer.values, buffer.values);

    // An empty or inconsistent buffer keeps the curve.
    TimedSignalBuffer empty;
    card->setBuffer(empty);
    EXPECT_EQ(card->plotWidget()->curveItem()->path(), drawn);
    buffer.times.pop_back();
    card->setBuffer(buffer);
    EXPECT_EQ(card->plotWidget()->curveItem()->path(), drawn);
}

TEST_F(MonitorPlotCard, ValueAndUnitsChangeNoPixelAndNothingIsReported) {
    make(40, 30);
    card->setSignalName("wave");
    card->setTimeSpan(1.0);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    int reports = 0;
    card->registerCallback([&](double) { ++reports; });
    const QImage before = grabCard();
    ASSERT_FALSE(before.isNull());
    card->setValue(3);
    card->setValueStr("0.5 A");
    card->setSignalUnits("A");
    const QImage after = grabCard();
    EXPECT_EQ(before, after);
    EXPECT_EQ(card->getValue(), 0.5);
    EXPECT_EQ(reports, 0);
}

TEST_F(MonitorPlotCard, ACardLowerThanItsTitleHasAnEmptyPlot) {
    make(20, 2);
    EXPECT_EQ(card->plotWidget()->height(), 0);
    TimedSignalBuffer buffer = ramp(10);
    card->setBuffer(buffer);
    card->setMin(-1);
    SUCCEED();
}

} // namespace
