#pragma once

#include <memory>
#include <string>

#include "model/resources/ApplicationConfig.h"
#include "ui/ConfigurationWindows.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

class AssetManager;

// The studio's settings: the build token and the build service. The token is a secret: it is shown masked
// unless the user reveals it, pasted blanks around it are dropped, and it is never logged. A build service
// address the client could not use is refused, with the reason under its row, and the window stays open; an
// empty address means the one the environment names. "Apply" changes the configuration in place and closes.
class QtApplicationConfigWindow : public QtConfigurationWindow, public ApplicationConfigWindow {
    Q_OBJECT

public:
    QtApplicationConfigWindow(AssetManager* manager, ApplicationConfig& config);
    ~QtApplicationConfigWindow() override;

    // Masks or shows the token.
    void toggleReveal();
    bool apply();

    std::unique_ptr<QtTextEntryWidget> tokenEntry;
    std::unique_ptr<QtConfigurationWidgetBase> tokenRow;
    std::unique_ptr<QtTextEntryWidget> serviceEntry;
    std::unique_ptr<QtConfigurationWidgetBase> serviceRow;
    ApplicationConfig& config;
};
