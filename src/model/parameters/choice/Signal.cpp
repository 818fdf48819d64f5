/*
 * Picks a signal by name from the public signals of the project. setAndCheck compares the text
 * with the option values of the concrete class, and both concrete classes build theirs through
 * signalOptions, differing just in the predicate they pass. Label and value are both the signal's
 * name.
 */
#include "model/parameters/choice/Signal.h"

#include <algorithm>
#include <utility>

namespace ostrel {

Signal::Signal(ProjectSpec spec) : spec(std::move(spec)) {}

ParameterCheckResult Signal::setAndCheck(const std::string& text) {
    const auto options = getOptions();
    const bool offered = std::any_of(options.begin(), options.end(),
                                     [&text](const ConfigurationOption& option) { return option.value == text; });
    // Returning before the assignment is what keeps the earlier choice when a name is no longer
    // offered.
    if (!offered) {
        return {"Signal not found", false};
    }
    value = text;
    return {"", true};
}

template <typename Offered> std::vector<ConfigurationOption> Signal::signalOptions(Offered offered) const {
    std::vector<ConfigurationOption> options;
    for (const auto& [name, signal] : spec.interface.signals) {
        if (signal.isPublic && offered(signal)) {
            options.push_back({name, name});
        }
    }
    std::sort(options.begin(), options.end(),
              [](const ConfigurationOption& a, const ConfigurationOption& b) { return a.label < b.label; });
    // Inserted after the sort, since a signal named "Alpha" would otherwise come before
    // "Disabled".
    options.insert(options.begin(), ConfigurationOption{"Disabled", ""});
    return options;
}

ReadOnlySignal::ReadOnlySignal(ProjectSpec spec) : Signal(std::move(spec)) {}

std::vector<ConfigurationOption> ReadOnlySignal::getOptions() const {
    return signalOptions([](const ProjectSignal&) { return true; });
}

WritableSignal::WritableSignal(ProjectSpec spec) : Signal(std::move(spec)) {}

std::vector<ConfigurationOption> WritableSignal::getOptions() const {
    // The public test is already made in signalOptions, so a writable signal that is not public
    // stays out.
    return signalOptions([](const ProjectSignal& signal) { return signal.writable; });
}

} // namespace ostrel
