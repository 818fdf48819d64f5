#include "tabs/config/ConfigurationTabModel.h"

#include <utility>

#include "model/parameters/AddressedParameterFactory.h"
#include "model/resources/Configuration.h"
#include "tabs/config/SignalDocument.h"
#include "tabs/config/SignalDocumentSaves.h"
#include "tabs/config/SignalValue.h"
#include "tabs/entries/TypedNumberFields.h"

namespace {

// Some parameter kinds refuse a text without saying why.
const char* const REFUSED = "Not a valid value";

} // namespace

ConfigurationTabModel::ConfigurationTabModel(ResourceTabControllerBase& controller,
                                             std::shared_ptr<Configuration> document)
    : ConfigurationTabModel(controller, document, signal_document::projectSpecOf(controller, document.get())) {}

ConfigurationTabModel::ConfigurationTabModel(ResourceTabControllerBase& controller,
                                             std::shared_ptr<Configuration> document,
                                             std::shared_ptr<const ProjectSpec> projectSpec)
    : document(std::move(document)), spec(std::move(projectSpec)) {
    if (!this->document) {
        return;
    }
    saves = std::make_unique<SignalDocumentSaves>(controller, this->document, this->document->signals,
                                                  [this] { readRows(); });
    readRows();
}

ConfigurationTabModel::~ConfigurationTabModel() = default;

void ConfigurationTabModel::setTakenBack(std::function<void()> listener) {
    if (saves) {
        saves->setTakenBack(std::move(listener));
    }
}

void ConfigurationTabModel::readRows() {
    tableRows.clear();
    for (const ProjectSignal& signal : signal_document::shownSignals(*spec, true)) {
        const auto entry = document->signals.find(signal.name);
        tableRows.push_back(
            makeRow(signal.name, entry != document->signals.end() ? entry->second : signal.defaultValue));
    }
}

ConfigurationRow ConfigurationTabModel::makeRow(const std::string& name, const std::string& value) const {
    const ProjectSignal& signal = spec->interface.signals.at(name);
    const ostrel_algo::SignalValueCheck held = ostrel_algo::checkSignalValue(name, value, *spec);
    const ostrel_algo::SignalValueCheck byDefault = ostrel_algo::checkSignalValue(name, signal.defaultValue, *spec);

    ConfigurationRow row;
    row.name = name;
    row.value = held.text;
    row.shownValue = held.ok ? ostrel_algo::shownNumber(held.number) : value;
    row.shownDefault = byDefault.ok ? ostrel_algo::shownNumber(byDefault.number) : signal.defaultValue;
    row.unit = AddressedParameterFactory().createAddressedParameter(signal.type, 0)->name;
    if (!held.ok) {
        row.message = held.message.empty() ? REFUSED : held.message;
    } else {
        row.message = held.message;
    }
    // As the table shows them: a value typed as 1 against a default of 1.0 is the default, and so is 1234 against
    // 1230, both shown as 1.23e3.
    row.differsFromDefault =
        held.ok && byDefault.ok ? row.shownValue != row.shownDefault : value != signal.defaultValue;
    return row;
}

ConfigurationTabModel::Edit ConfigurationTabModel::editValue(std::size_t index, const std::string& text) {
    if (index >= tableRows.size()) {
        return Edit::Unchanged;
    }
    ConfigurationRow& row = tableRows[index];
    // Committing the shown text unchanged must not round the stored value to what is shown.
    if (text == row.shownValue) {
        return Edit::Unchanged;
    }
    // Typed, the text must be wholly a number: the parameter alone would take the number it starts with.
    const auto signal = spec->interface.signals.find(row.name);
    if (signal != spec->interface.signals.end()) {
        const std::string problem =
            typed_number_fields::refusal(typed_number_fields::fieldOf(signal->second.type), text);
        if (!problem.empty()) {
            row.message = problem;
            return Edit::Refused;
        }
    }
    const ostrel_algo::SignalValueCheck typed = ostrel_algo::checkSignalValue(row.name, text, *spec);
    if (!typed.ok) {
        row.message = typed.message.empty() ? REFUSED : typed.message;
        return Edit::Refused;
    }
    row = makeRow(row.name, typed.text);
    row.message = typed.message;
    std::vector<std::pair<std::string, std::string>> shown;
    shown.reserve(tableRows.size());
    for (const ConfigurationRow& each : tableRows) {
        shown.emplace_back(each.name, each.value);
    }
    // A refusal reads the rows again from the entries as the file holds them.
    return saves->save(shown) ? Edit::Saved : Edit::SaveFailed;
}
