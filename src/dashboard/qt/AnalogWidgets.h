#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "dashboard/qt/DashboardSignalWidget.h"
#include "widgets/qt/widgets/QtEditableLabel.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

// A bar with the value as text. The value is shown as given, not clamped: the text may lie outside the range while
// the bar saturates.
class AnalogMeasurementWidget : public DashboardSignalWidget {
public:
    explicit AnalogMeasurementWidget(AssetManager& manager);
    ~AnalogMeasurementWidget() override = default;

    void setValue(double value) override;

    QLabel* valueLabel() const { return valueText.data(); }
    QLabel* fillBar() const { return fill.data(); }

private:
    QPointer<QLabel> valueText;
    QPointer<QLabel> fill;
    QPointer<QLabel> track;
};

// A bar with a knob to drag and a value to type. Each user action ends in one report of the new, clamped value. A
// typed text that is not wholly a number ("2,5", "2.5x", "nan") is refused: the shown value comes back with the
// reason under it and nothing is reported; nor is a value that is not a finite number ever reported, whatever set
// it.
class AnalogActuatorWidget : public DashboardSignalWidget {
public:
    explicit AnalogActuatorWidget(AssetManager& manager);
    ~AnalogActuatorWidget() override = default;

    void setValue(double value) override;
    void updateEvent() override;

    QtEditableLabel& valueEditor() { return *editor; }
    QtIconButtonWidget& knobButton() { return *knob; }
    QLabel* fillBar() const { return fill.data(); }

private:
    void showValue();
    void startEditing();
    void confirmEditing();
    void cancelEditing();
    void dragKnob();

    std::unique_ptr<QtEditableLabel> editor;
    std::unique_ptr<QtIconButtonWidget> knob;
    QPointer<QLabel> fill;
    QPointer<QLabel> track;
};
