#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Observer.h"
#include "core/files/FileLooks.h"
#include "model/resources/Project.h"
#include "project/ResourceListChange.h"

// Follows what other programs do to a project's kind folders (version control, an editor, a sync tool): a folder that
// changed since it was listed is listed again, the files that came are registered and those that went are dropped,
// and each such change is told to the subscribers of `changes` once.
//
// A round has three steps, so that the disk is never looked at on the window's thread: `roundOf` takes what was last
// listed (in memory, sharing the names listed), `look` looks at the folders and lists those that changed, telling what
// came and went against the names last listed (the disk alone, on any thread, touching no registry), and `apply`
// registers what came and drops what went (in memory, under the registry's lock): a round that finds nothing changed
// costs its caller what the kind folders are, whatever they hold. `relist` makes a whole round where it is called (a
// spec's read does, on its worker).
//
// A disk whose clock counts whole seconds (ext4 with small inodes, FAT, exFAT, some network servers) gives a folder
// changed again within that second its old time: a folder whose time lies within kClockTick of its listing is listed
// again on each round until its time lies further back, so that a file added just after a listing is found.
class FolderFollower {
public:
    static constexpr std::chrono::seconds kClockTick{2};

    // The registry of open projects the follower keeps up to date, handed to it by its owner.
    struct Registry {
        // Guards the projects and their registries.
        std::recursive_mutex& mutex;
        // The open project of that name; null for none. Called under the lock.
        std::function<Project*(const std::string& name)> find;
        // Registers a file found in a kind folder of the project. Called under the lock.
        std::function<void(Project& project, const std::string& kind, const std::string& name)> add;
    };

    // The project's kind folders as last listed.
    struct Round {
        std::string project;
        std::string url;
        std::vector<std::pair<std::string, Project::ListedFolder>> folders;
    };
    // One kind folder as the look found it: its look now and, when it was listed, the usable names in it and those
    // that came into it and went from it since the round's listing.
    struct Found {
        std::string kind;
        FileLooks::Look now;
        bool listed = false;
        bool withinTick = false;
        // The round's own names where the listing found the same.
        Project::Names names;
        std::vector<std::string> came;
        std::vector<std::string> went;
    };

    explicit FolderFollower(Registry registry) : registry(std::move(registry)) {}

    FolderFollower(const FolderFollower&) = delete;
    FolderFollower& operator=(const FolderFollower&) = delete;

    // What a round of the open project looks at; none for a project not open. Any thread; reads no disk.
    std::optional<Round> roundOf(const std::string& projectName) const;
    // Looks at each folder of the round and lists those that changed or were listed within their clock tick. Any
    // thread; the disk alone.
    static std::vector<Found> look(const Round& round);
    // Registers what the look found and keeps the changes to tell. A folder listed again meanwhile, or a project
    // opened again, keeps its own listing. Any thread; reads no disk.
    void apply(const Round& round, const std::vector<Found>& found);
    // A whole round of the project, where it is called.
    void relist(const std::string& projectName);
    // Tells the changes not told yet; the window's thread.
    void announce();
    // Forgets the changes not told yet of a project loaded again, renamed or closed. Caller holds the registry's lock.
    void forget(const std::string& projectName);
    Subject<ResourceListChange>& changes() { return listChanges; }

    // Whether a folder listed at `listedAt`, its look taken just before, may change again without its time moving.
    static bool withinClockTick(const FileLooks::Look& look, std::chrono::system_clock::time_point listedAt);

private:
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(registry.mutex); }

    Registry registry;
    // Found by a listing and not told yet; guarded by the registry's lock.
    std::vector<ResourceListChange> unannounced;
    Subject<ResourceListChange> listChanges;
};
