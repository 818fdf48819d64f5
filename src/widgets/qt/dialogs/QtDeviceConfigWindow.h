#pragma once

#include <memory>
#include <string>

#include "model/resources/ApplicationConfig.h"
#include "ui/ConfigurationWindows.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"

class AssetManager;

// The information window of one unit: its serial number, and "Ok", which only closes it. It changes nothing.
class QtDeviceConfigWindow : public QtConfigurationWindow, public DeviceConfigWindow {
    Q_OBJECT

public:
    QtDeviceConfigWindow(AssetManager* manager, ApplicationConfig& config, const std::string& serial);
    ~QtDeviceConfigWindow() override;

    std::string serial;
    std::unique_ptr<QtConfigurationWidgetBase> serialRow;
    ApplicationConfig& config;
};
