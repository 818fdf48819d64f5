#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/LifetimeGuard.h"

class AssetManager;

// Whether another program's change to a shown file is told to the user. A program that writes a file again and again
// (a sync tool catching up, a generator) would otherwise have the user told every time the tab finds the file changed
// anew: a stream of changes is told once, and a change is told again only after the file has been quiet for a while.
// Outlives the tabs, which are made anew from the changed file.
class ChangeTelling {
public:
    // How long no change to a file may be seen before the next one is told again.
    static constexpr int kQuietMilliseconds = 5000;

    // Notes a change to the file seen now; true when it is to be told: none was seen for kQuietMilliseconds before.
    bool changeSeen(const std::string& file, const AssetManager& timer);

private:
    // The files whose changes were seen within the quiet while, each with the number of its last change.
    std::map<std::string, std::uint64_t> recent;
    std::uint64_t changes = 0;
    // Last: a quiet while still counting finds this gone.
    LifetimeGuard lifetime;
};
