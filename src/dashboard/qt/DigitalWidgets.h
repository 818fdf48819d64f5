#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "dashboard/qt/DashboardSignalWidget.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

// An on/off indicator: "blue_indicator" for a value of at least 0.5, "gray_indicator" otherwise (a NaN too).
class DigitalMeasurementWidget : public DashboardSignalWidget {
public:
    explicit DigitalMeasurementWidget(AssetManager& manager);
    ~DigitalMeasurementWidget() override = default;

    void setValue(double value) override;
    void setValueStr(std::string text) override;

    QtIconButtonWidget& indicatorButton() { return *indicator; }

private:
    std::unique_ptr<QtIconButtonWidget> indicator;
    QPointer<QLabel> separator;
};

// An on/off switch that the user flips: a press goes to 1.0 from exactly 0.0 and to 0.0 from anything else, then
// reports the new value. It shows "switch_on" for a value of at least 0.5, "switch_off" otherwise (a NaN too).
class DigitalActuatorWidget : public DashboardSignalWidget {
public:
    explicit DigitalActuatorWidget(AssetManager& manager);
    ~DigitalActuatorWidget() override = default;

    void setValue(double value) override;
    void setValueStr(std::string text) override;

    QtIconButtonWidget& switchButton() { return *toggle; }

private:
    void flip();

    std::unique_ptr<QtIconButtonWidget> toggle;
    QPointer<QLabel> separator;
};
