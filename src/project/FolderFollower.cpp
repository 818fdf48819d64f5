#include "project/FolderFollower.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "model/resources/ResourceKinds.h"
#include "project/RefusalText.h"

namespace {

const char* const PROJECTS = "projects";

} // namespace

bool FolderFollower::withinClockTick(const FileLooks::Look& look, std::chrono::system_clock::time_point listedAt) {
    if (!look.stamp) {
        return false;
    }
    // A time ahead of the clock (another machine's, on a share) counts as recent until the clock has passed it.
    return listedAt - look.stamp->modified < kClockTick;
}

std::optional<FolderFollower::Round> FolderFollower::roundOf(const std::string& projectName) const {
    auto held = lock();
    const Project* project = registry.find(projectName);
    if (project == nullptr) {
        return std::nullopt;
    }
    Round round{projectName, project->path.getUrl(), {}};
    for (const auto& [kind, listed] : project->listedFolders) {
        // A log comes into the project once its recording has ended (see BackgroundResourceService), not while a
        // unit still writes it.
        if (kind != resource_kind::LOG) {
            round.folders.emplace_back(kind, listed);
        }
    }
    return round;
}

namespace {

// What came into the folder and what went from it, between two sorted listings.
void compare(const std::set<std::string>& before, const std::set<std::string>& now, FolderFollower::Found& found) {
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(found.came));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(found.went));
}

} // namespace

std::vector<FolderFollower::Found> FolderFollower::look(const Round& round) {
    std::vector<Found> found;
    for (const auto& [kind, before] : round.folders) {
        FileLooks::Look now = FileLooks::lookAt(before.look.path);
        if (before.look.tellsSameAs(now) && !before.withinTick) {
            continue;
        }
        // A folder gone or out of reach (the project's own folder moved, say) is not listed: what it held stays
        // registered until it is back (its files are told missing where they are used), and its look says it is gone,
        // so that it is listed again once it is back.
        std::vector<std::string> stems;
        Found folder{kind, std::move(now), false, false, before.names, {}, {}};
        folder.listed =
            folder.now.stamp &&
            ostrel::disk_entries::listDocuments(before.look.path, resource_kind::extensionOf(kind), stems).ok();
        folder.withinTick = folder.listed && withinClockTick(folder.now, std::chrono::system_clock::now());
        if (folder.listed) {
            auto names = std::make_shared<std::set<std::string>>();
            for (std::string& name : stems) {
                if (isValidPathSegmentName(name)) {
                    names->insert(std::move(name));
                }
            }
            compare(*before.names, *names, folder);
            // Listed again unchanged (within its clock tick, say): the names listed before stand, shared as they were.
            if (!folder.came.empty() || !folder.went.empty()) {
                folder.names = std::move(names);
            }
        }
        found.push_back(std::move(folder));
    }
    return found;
}

void FolderFollower::apply(const Round& round, const std::vector<Found>& found) {
    auto held = lock();
    Project* project = registry.find(round.project);
    // The project opened again meanwhile: its listing stands.
    if (project == nullptr || project->path.getUrl() != round.url) {
        return;
    }
    for (const Found& folder : found) {
        const auto before = std::find_if(round.folders.begin(), round.folders.end(),
                                         [&](const auto& listed) { return listed.first == folder.kind; });
        const auto kept = project->listedFolders.find(folder.kind);
        // Listed by another thread meanwhile: its listing stands.
        if (before == round.folders.end() || kept == project->listedFolders.end() ||
            !(kept->second.look == before->second.look) || kept->second.names != before->second.names) {
            continue;
        }
        kept->second.look = folder.now;
        kept->second.withinTick = folder.withinTick;
        if (!folder.listed) {
            continue;
        }
        // Only what came into the folder or went from it since its last listing: what the studio itself registered or
        // dropped meanwhile (a new resource, a rename, a removal) is already as it should be.
        auto& resources = project->resources[folder.kind];
        for (const std::string& name : folder.came) {
            if (resources.count(name) == 0) {
                registry.add(*project, folder.kind, name);
                unannounced.push_back({{PROJECTS, round.project, folder.kind, name}, true});
            }
        }
        for (const std::string& name : folder.went) {
            if (resources.erase(name) != 0) {
                unannounced.push_back({{PROJECTS, round.project, folder.kind, name}, false});
            }
        }
        // A spec read before holds the folder's earlier look, and is read again when it is next asked for.
        kept->second.names = folder.names;
    }
}

void FolderFollower::relist(const std::string& projectName) {
    if (const std::optional<Round> round = roundOf(projectName)) {
        apply(*round, look(*round));
    }
}

void FolderFollower::announce() {
    std::vector<ResourceListChange> told;
    {
        auto held = lock();
        told.swap(unannounced);
    }
    for (const ResourceListChange& change : told) {
        ostrel::log << ostrel::INFO << (change.added ? "Another program added " : "Another program removed ")
                    << change.segments[2] << " " << quotedName(change.segments[3]) << " of the project "
                    << quotedName(change.segments[1]) << "." << std::endl;
        listChanges.notify(change);
    }
}

void FolderFollower::forget(const std::string& projectName) {
    unannounced.erase(
        std::remove_if(unannounced.begin(), unannounced.end(),
                       [&](const ResourceListChange& change) { return change.segments[1] == projectName; }),
        unannounced.end());
}
