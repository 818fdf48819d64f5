#include "tabs/log/LogRefusals.h"

#include <algorithm>

namespace {

// "a", "a" and "b", "a", "b" and "c", or the first kNamedSignals and how many more.
std::string nameList(const std::vector<std::string>& names) {
    const std::size_t named = std::min(names.size(), kNamedSignals);
    std::string list;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            list += i + 1 == names.size() ? " and " : ", ";
        }
        list += "\"" + names[i] + "\"";
    }
    if (named < names.size()) {
        list += " and " + std::to_string(names.size() - named) + " more";
    }
    return list;
}

} // namespace

std::string describeRefusals(const std::vector<RefusedSignal>& refused) {
    // The reasons in the order they first come, each with the names of its signals in the log's order.
    std::vector<std::pair<std::string, std::vector<std::string>>> byReason;
    for (const RefusedSignal& signal : refused) {
        auto same = std::find_if(byReason.begin(), byReason.end(),
                                 [&](const auto& entry) { return entry.first == signal.reason; });
        if (same == byReason.end()) {
            byReason.push_back({signal.reason, {}});
            same = byReason.end() - 1;
        }
        same->second.push_back(signal.name);
    }
    std::string text;
    for (const auto& [reason, names] : byReason) {
        if (!text.empty()) {
            text += '\n';
        }
        // The reasons are written of one signal: several share one as each having it.
        text += names.size() == 1
                    ? "The signal " + nameList(names) + " cannot be shown. " + reason
                    : "The signals " + nameList(names) + " cannot be shown, each for the same reason: " + reason;
    }
    return text;
}
