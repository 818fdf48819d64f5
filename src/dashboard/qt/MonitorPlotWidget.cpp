/*
 * Builds a plot card, a title line over a plot, and passes range, time span and history on to the
 * plot. The base class keeps the card's own range and span, and the plot holds copies that the
 * setters refresh before redrawing. The two ranges can differ, because the plot may widen an empty
 * range while it takes a history. Title and plot are Qt children of the container and go with it,
 * hence the null tests.
 */
#include "dashboard/qt/MonitorPlotWidget.h"

#include <algorithm>
#include <utility>

#include "core/NumberText.h"
#include "dashboard/qt/DashboardLook.h"
#include "model/signals/PlotHistoryBudget.h"
#include "ui/AssetManager.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

using dashboard::px;

namespace {

// Gives one style rule per side: "border-left" and "border-right" with "#AAAAAA" become
// "border-left: 1px solid #AAAAAA;border-right: 1px solid #AAAAAA;".
QString border(const QString& colour, std::initializer_list<const char*> sides) {
    QString text;
    for (const char* side : sides) {
        text += QString(side) + ": 1px solid " + colour + ";";
    }
    return text;
}

} // namespace

MonitorPlotWidget::MonitorPlotWidget(AssetManager& manager, std::unique_ptr<WidgetAttributes> attributes,
                                     bool showLabels)
    : manager(manager), attributes(std::make_unique<QtWidgetAttributes>(&manager, std::move(attributes))) {
    const double mPx = manager.getmPx();
    // The parameter of the same name has been moved from and is null by now, so this-> is needed
    // to reach the member. Its sizes are already in pixels and are not multiplied by mPx again.
    const int w = dashboard::toPixels(this->attributes->width);
    const int h = dashboard::toPixels(this->attributes->height);
    const int titleHeight = px(4, mPx);
    const QString separator = dashboard::qColourText(manager, "separator");

    root = new QWidget(nullptr);
    root->setObjectName("MonitorPlotContainer");
    root->setFixedSize(std::max(w, 0), std::max(h, 0));
    // The selector by object name keeps the frame and background on the container; a bare rule
    // would pass to its children too.
    root->setStyleSheet("#MonitorPlotContainer{background-color: " + dashboard::qColourText(manager, "separator_soft") +
                        ";" + border(separator, {"border-bottom", "border-left", "border-right", "border-top"}) + "}");

    title = new QtPlainLabel(QString::fromStdString(signalName), root.data());
    title->setFixedSize(std::max(w, 0), titleHeight);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("background-color: transparent;color: " + dashboard::qColourText(manager, "text") + ";" +
                         border(separator, {"border-bottom", "border-left", "border-right", "border-top"}));
    title->move(0, 0);
    title->show();

    plot = new PlotWidget(root.data(), mPx, showLabels, dashboard::qColourText(manager, "plot_background_line"),
                          dashboard::qColourText(manager, "plot_background"),
                          dashboard::qColourText(manager, "plot_y_background"),
                          dashboard::qColourText(manager, "plot_y_text"), dashboard::qColourText(manager, "plot_line"));
    plot->setObjectName("MonitorPlotGraphicsBox");
    // A card lower than its title keeps an empty plot rather than a negative size.
    plot->setFixedSize(std::max(w, 0), std::max(h - titleHeight, 0));
    plot->setStyleSheet("#MonitorPlotGraphicsBox{background-color: " + dashboard::qColourText(manager, "background") +
                        ";" + border(separator, {"border-left", "border-right", "border-bottom"}) + "}");
    plot->move(0, titleHeight);
    plot->show();
}

MonitorPlotWidget::~MonitorPlotWidget() {
    // A card that nobody embedded would be left behind; an embedded one belongs to its parent.
    if (root && root->parent() == nullptr) {
        delete root.data();
    }
}

void* MonitorPlotWidget::getShowable() {
    return static_cast<QWidget*>(root.data());
}

void MonitorPlotWidget::setMin(double value) {
    SingleSignalWidget::setMin(value);
    // Both bounds are copied, not just the new one, to undo any widening in the plot. If the card
    // holds 2 to 2 and the plot drew 1 to 3, a setMax(5) must give 2 to 5, not 1 to 5.
    if (plot) {
        plot->min = min;
        plot->max = max;
    }
    redraw();
}

void MonitorPlotWidget::setMax(double value) {
    SingleSignalWidget::setMax(value);
    if (plot) {
        plot->min = min;
        plot->max = max;
    }
    redraw();
}

void MonitorPlotWidget::setTimeSpan(double seconds) {
    // The span is limited before it is stored, so the plot and the title below both use the held
    // value, not the requested one.
    SingleSignalWidget::setTimeSpan(ostrel::plot_history::heldTimeSpan(seconds));
    if (plot) {
        plot->timeSpan = timeSpan;
    }
    redraw();
    updateTitle();
}

void MonitorPlotWidget::setSignalName(std::string name) {
    SingleSignalWidget::setSignalName(std::move(name));
    updateTitle();
}

void MonitorPlotWidget::setBuffer(TimedSignalBuffer& source) {
    if (!plot) {
        return;
    }
    // Remembered because takeHistory can change the plot's range; comparing afterwards spares a
    // grid rebuild when the range stayed the same.
    const double low = plot->min;
    const double high = plot->max;
    plot->takeHistory(source);
    if (plot->min != low || plot->max != high) {
        // The curve widened an empty range: the grid follows it.
        plot->updateGrid();
    }
}

void MonitorPlotWidget::redraw() {
    if (plot) {
        plot->updateGrid();
        plot->redrawSignal();
    }
}

void MonitorPlotWidget::updateTitle() {
    if (title) {
        title->setText(QString::fromStdString(signalName + " (" + ostrel::number_text::fixed(timeSpan, 1) + "s)"));
    }
}
