#include "app/tabs/ChangeTelling.h"

#include "ui/AssetManager.h"

bool ChangeTelling::changeSeen(const std::string& file, const AssetManager& timer) {
    const bool quiet = recent.find(file) == recent.end();
    const std::uint64_t change = ++changes;
    recent[file] = change;
    // Counted from the last change seen: a later one starts the quiet while again.
    timer.executeAfter(kQuietMilliseconds, lifetime, [this, file, change] {
        if (const auto found = recent.find(file); found != recent.end() && found->second == change) {
            recent.erase(found);
        }
    });
    return quiet;
}
