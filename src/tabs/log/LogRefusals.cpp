#include "tabs/log/LogRefusals.h"

#include <algorithm>
#include <cctype>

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

// The reason as it reads after a colon: a first word that is capitalised only as a sentence's start ("Its", "There")
// goes lower case; a name or an abbreviation ("NaN", "I/O") stays as written.
std::string afterColon(std::string reason) {
    const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    const auto wordEnd = std::find_if_not(reason.begin(), reason.end(), isLetter);
    if (reason.empty() || std::isupper(static_cast<unsigned char>(reason[0])) == 0 || wordEnd == reason.begin() + 1 ||
        !std::all_of(reason.begin() + 1, wordEnd, isLower)) {
        return reason;
    }
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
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
        // The reasons are written of one signal ("Its sample times ..."): several share one as each having it.
        text += names.size() == 1 ? "The signal " + nameList(names) + " cannot be shown. " + reason
                                  : "The signals " + nameList(names) +
                                        " cannot be shown, each for the same reason: " + afterColon(reason);
    }
    return text;
}
