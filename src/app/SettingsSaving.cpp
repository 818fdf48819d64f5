#include "app/SettingsSaving.h"

#include "project/ApplicationConfigController.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

bool saveSettingsOrTell(ApplicationConfigController& settings, UIGraphicsAccesoryBuilder& uiBuilder) {
    if (settings.save()) {
        return true;
    }
    // Only a file that is there keeps anything: a link to nowhere, or a folder that is a file, holds none.
    const std::string kept = settings.hasFile() ? "The file keeps its previous content" : "No file was written";
    uiBuilder.showMessage(MessageKind::Error, "Cannot save the settings",
                          "The settings could not be written to " + settings.getConfigPath() + ": " +
                              settings.saveProblem() + ". " + kept +
                              "; the changed settings hold until the studio closes.");
    return false;
}
