#include "app/SettingsSaving.h"

#include "project/ApplicationConfigController.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

bool saveSettingsOrTell(ApplicationConfigController& settings, UIGraphicsAccesoryBuilder& uiBuilder) {
    if (settings.save()) {
        return true;
    }
    uiBuilder.showMessage(MessageKind::Error, "Cannot save the settings",
                          "The settings could not be written to " + settings.getConfigPath() + ": " +
                              settings.saveProblem() +
                              ". The file keeps its previous content; the changed settings hold until the studio "
                              "closes.");
    return false;
}
