#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "dashboard/SingleSignalWidget.h"
#include "dashboard/qt/PlotWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// The plot card of a dashboard: a framed box of the attributes' size with a title line ("name (10.0s)") over a
// plot. Range and time span changes redraw at once; setBuffer shows a new history at once. The value and the units
// are kept but not shown, and the card never calls its callback by itself.
class MonitorPlotWidget : public SingleSignalWidget {
public:
    // The attributes' width and height are the card's size in mPx. showLabels goes to the plot.
    MonitorPlotWidget(AssetManager& manager, std::unique_ptr<WidgetAttributes> attributes, bool showLabels);
    ~MonitorPlotWidget() override;

    MonitorPlotWidget(const MonitorPlotWidget&) = delete;
    MonitorPlotWidget& operator=(const MonitorPlotWidget&) = delete;

    // The container, as a QWidget*; whoever embeds it becomes its owner. Null once its Qt parent destroyed it.
    void* getShowable() override;
    // Takes at most the longest span a plot holds (plot_history::heldTimeSpan), which the title then shows.
    void setTimeSpan(double seconds) override;
    void setMax(double value) override;
    void setMin(double value) override;
    void setSignalName(std::string name) override;
    // Takes the history into the plot's own copy (the caller's buffer is only read during the call) and redraws the
    // curve. A history that continues the last one costs only its new samples (PlotWidget::takeHistory).
    void setBuffer(TimedSignalBuffer& source);

    QWidget* container() const { return root.data(); }
    QLabel* titleLabel() const { return title.data(); }
    PlotWidget* plotWidget() const { return plot.data(); }

private:
    void redraw();
    void updateTitle();

    AssetManager& manager;
    std::unique_ptr<QtWidgetAttributes> attributes;
    QPointer<QWidget> root;
    QPointer<QLabel> title;
    QPointer<PlotWidget> plot;
};
