#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"

class Configuration;
class SignalDocumentSaves;
class ResourceTabControllerBase;

// One row of the configuration table: a writable public signal of the build and its value.
struct ConfigurationRow {
    std::string name;
    // What the document holds for the signal once saved: the value as its parameter keeps it, in full precision.
    // A value read from the file that the parameter refuses is kept as it was written.
    std::string value;
    // The Value column: the engineering form of the value, or a refused text as it is.
    std::string shownValue;
    // The Default Value column, formed the same way from the build's default value.
    std::string shownDefault;
    // The Units column: the unit symbol of the signal's parameter kind.
    std::string unit;
    // The parameter's word on the value: why it refused what was typed or found in the file; empty when all is well.
    std::string message;
    // The Value and Default Value columns show different texts.
    bool differsFromDefault = false;
};

// The configuration tab apart from its widgets: the rows it shows and what an edit does to the document.
//
// Opening the tab changes nothing. An edit the parameter accepts saves the whole document: every row with its
// value, and every entry that no row shows kept as it is. A refused edit changes nothing and leaves its reason in
// the row; an edit whose save fails is undone, in the rows and in the document, once the save has answered (see
// SignalDocumentSaves), and the tab is told to show the rows again.
class ConfigurationTabModel {
public:
    enum class Edit {
        // The text is the one shown: nothing to do.
        Unchanged,
        // The edit stands, its save handed over.
        Saved,
        // The parameter refused the text; the row's message says why.
        Refused,
        // The document could not be written, as the save answered within the call; the rows and the document are as
        // the file holds them.
        SaveFailed,
    };

    // Reads the project's spec through the controller once. A missing document gives no rows.
    ConfigurationTabModel(ResourceTabControllerBase& controller, std::shared_ptr<Configuration> document);
    // With the project's spec as read already (never null).
    ConfigurationTabModel(ResourceTabControllerBase& controller, std::shared_ptr<Configuration> document,
                          std::shared_ptr<const ProjectSpec> spec);
    ~ConfigurationTabModel();

    ConfigurationTabModel(const ConfigurationTabModel&) = delete;
    ConfigurationTabModel& operator=(const ConfigurationTabModel&) = delete;

    // Told on the GUI thread once a refused save has put the rows back as the file holds them.
    void setTakenBack(std::function<void()> listener);

    const std::vector<ConfigurationRow>& rows() const { return tableRows; }
    // The user committed text in the Value cell of data row `index` (from 0). For a signal that holds a number the
    // text must be wholly one number written with a point, or it is refused before its parameter sees it.
    Edit editValue(std::size_t index, const std::string& text);

private:
    ConfigurationRow makeRow(const std::string& name, const std::string& value) const;
    // The rows of the document's entries as they are.
    void readRows();

    std::shared_ptr<Configuration> document;
    std::shared_ptr<const ProjectSpec> spec;
    std::vector<ConfigurationRow> tableRows;
    // Made with a document.
    std::unique_ptr<SignalDocumentSaves> saves;
};
