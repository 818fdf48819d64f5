#include "app/SettingsSaving.h"

#include "project/ApplicationConfigController.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

bool saveSettingsOrTell(ApplicationConfigController& settings, UIGraphicsAccesoryBuilder& uiBuilder) {
    if (settings.save()) {
        return true;
    }
    if (settings.changedElsewhere()) {
        // Read anew: the studio holds what the file holds, and the user makes the change again on it.
        const std::string unread = settings.loadProblem().empty() ? "" : " " + settings.loadProblem();
        uiBuilder.showMessage(MessageKind::Warning, "Settings not saved",
                              "The settings were not written to " + settings.getConfigPath() +
                                  ": another program changed the file after the studio read it. Nothing was written, "
                                  "so its change is kept, and the studio now holds the settings as the file has "
                                  "them: make the change again." +
                                  unread);
        return false;
    }
    // Only a file that is there keeps anything: a link to nowhere, or a folder that is a file, holds none.
    const std::string kept = settings.hasFile() ? "The file keeps its previous content" : "No file was written";
    uiBuilder.showMessage(MessageKind::Error, "Cannot save the settings",
                          "The settings could not be written to " + settings.getConfigPath() + ": " +
                              settings.saveProblem() + ". " + kept +
                              "; the changed settings hold until the studio closes.");
    return false;
}
