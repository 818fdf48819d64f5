/*
 * Lets an I/O item pick a port and refuses ports taken elsewhere. Each setAndCheck hands its text
 * and a test for taken ports to checkPort, which looks the text up in the virtual getOptions list
 * and stores the resulting port. The labels in that list depend on the port held at that moment,
 * but the option values do not. Calls are order-dependent: the first one records what the item
 * already holds, and later ones are checked against it.
 */
#include "model/parameters/choice/IOPort.h"

#include <utility>

namespace ostrel {

namespace {

// An index outside the list, -1 included, counts as not set.
bool flagSet(const std::vector<bool>& flags, int p) {
    return p >= 0 && static_cast<std::size_t>(p) < flags.size() && flags[static_cast<std::size_t>(p)];
}

std::vector<ConfigurationOption> analogOptions(const std::vector<bool>& used, int port) {
    std::vector<ConfigurationOption> options{{"Disabled", "-1"}};
    for (std::size_t i = 0; i < used.size(); ++i) {
        const std::string number = std::to_string(i);
        // With port 3 held and ports 3 and 5 in use, the labels read "3*" and "5 (used)". The mark
        // stays out of the option value, so the lookup in checkPort matches the bare number.
        const char* mark = !used[i] ? "" : (static_cast<int>(i) == port ? "*" : " (used)");
        options.push_back({number + mark, number});
    }
    return options;
}

} // namespace

IOPort::IOPort(ProjectSpec spec) : spec(std::move(spec)) {}

// As a template defined in this source file, it can be instantiated by the port kinds here but not
// from a file that sees only the header.
template <typename InUse> ParameterCheckResult IOPort::checkPort(const std::string& text, InUse inUse) {
    const auto options = getOptions();
    int candidate = -1;
    bool matched = false;
    for (std::size_t k = 0; k < options.size(); ++k) {
        if (options[k].value == text) {
            // Option 0 is "Disabled" and option k is port k - 1, so getOptions must list the ports
            // in index order without gaps.
            candidate = static_cast<int>(k) - 1;
            matched = true;
            break;
        }
    }
    // A text that matches no option disables the item and is still reported as accepted. It also
    // counts as the first value.
    if (!matched) {
        port = -1;
        portSet = true;
        return {"", true};
    }
    // Until portSet is true the project's usage flags may describe this very item, so a used port
    // is let through. Later, disabling and re-selecting the held port skip the usage test.
    if (portSet && candidate != -1 && candidate != port && inUse(candidate)) {
        port = -1;
        return {"Port already in use", false};
    }
    port = candidate;
    portSet = true;
    return {"", true};
}

AIPort::AIPort(ProjectSpec spec) : IOPort(std::move(spec)) {}

ParameterCheckResult AIPort::setAndCheck(const std::string& text) {
    return checkPort(text, [this](int p) { return flagSet(projectSpec().analogInputsUsed, p); });
}

std::vector<ConfigurationOption> AIPort::getOptions() const {
    return analogOptions(projectSpec().analogInputsUsed, getPort());
}

AOPort::AOPort(ProjectSpec spec) : IOPort(std::move(spec)) {}

ParameterCheckResult AOPort::setAndCheck(const std::string& text) {
    return checkPort(text, [this](int p) { return flagSet(projectSpec().analogOutputsUsed, p); });
}

std::vector<ConfigurationOption> AOPort::getOptions() const {
    return analogOptions(projectSpec().analogOutputsUsed, getPort());
}

DIOPort::DIOPort(ProjectSpec spec) : IOPort(std::move(spec)) {}

std::vector<ConfigurationOption> DIOPort::getOptions() const {
    const auto& states = projectSpec().digitalPortStates;
    std::vector<ConfigurationOption> options{{"Disabled", "-1"}};
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string number = std::to_string(i);
        const bool own = static_cast<int>(i) == getPort();
        std::string label = number;
        // State 0 is free, 1 an output, 2 an input. A value beyond these gets the unknown label
        // even on the item's own port.
        switch (states[i]) {
        case 0:
            break;
        case 1:
            label += own ? "*" : " (used as output)";
            break;
        case 2:
            label += own ? "*" : " (used as input)";
            break;
        default:
            label += " (unknown state)";
            break;
        }
        options.push_back({label, number});
    }
    return options;
}

ParameterCheckResult DIOPort::checkDigitalPort(const std::string& text) {
    return checkPort(text, [this](int p) {
        const auto& states = projectSpec().digitalPortStates;
        // Any nonzero state is taken, the unknown ones too, whichever direction is asked for.
        return p >= 0 && static_cast<std::size_t>(p) < states.size() && states[static_cast<std::size_t>(p)] != 0;
    });
}

DIPort::DIPort(ProjectSpec spec) : DIOPort(std::move(spec)) {}

ParameterCheckResult DIPort::setAndCheck(const std::string& text) {
    return checkDigitalPort(text);
}

DOPort::DOPort(ProjectSpec spec) : DIOPort(std::move(spec)) {}

ParameterCheckResult DOPort::setAndCheck(const std::string& text) {
    return checkDigitalPort(text);
}

} // namespace ostrel
