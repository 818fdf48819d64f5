#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"

class LogSetup;
class SignalDocumentSaves;
class ResourceTabControllerBase;

// One row of the log-setup table: a public signal of the build and whether the unit records it.
struct LogSetupRow {
    std::string name;
    // The document's text for the signal, or the build's default value while the user has not switched it. The
    // unit records the signal only when the text is exactly "1"; the switch shows on for "1" and "true".
    std::string value;
};

// The log-setup tab apart from its widgets. Opening the tab changes nothing; each switch saves the whole document:
// every row with its value, and every entry that no row shows kept as it is. A switch whose save fails is undone,
// in the rows and in the document, once the save has answered (see SignalDocumentSaves), and the tab is told to show
// the rows again.
class LogSetupTabModel {
public:
    // Reads the project's spec through the controller once. A missing document gives no rows.
    LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document);
    // With the project's spec as read already (never null).
    LogSetupTabModel(ResourceTabControllerBase& controller, std::shared_ptr<LogSetup> document,
                     std::shared_ptr<const ProjectSpec> spec);
    ~LogSetupTabModel();

    LogSetupTabModel(const LogSetupTabModel&) = delete;
    LogSetupTabModel& operator=(const LogSetupTabModel&) = delete;

    // Told on the GUI thread once a refused save has put the rows back as the file holds them.
    void setTakenBack(std::function<void()> listener);

    const std::vector<LogSetupRow>& rows() const { return tableRows; }
    // The user switched data row `index` (from 0) on or off: the row holds "1" or "0". False when the document
    // could not be saved, as the save answered within the call; the rows then hold what the file holds.
    bool setLogged(std::size_t index, bool logged);

private:
    // The rows of the document's entries as they are.
    void readRows();

    std::shared_ptr<LogSetup> document;
    std::shared_ptr<const ProjectSpec> spec;
    std::vector<LogSetupRow> tableRows;
    // Made with a document.
    std::unique_ptr<SignalDocumentSaves> saves;
};
