#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/resources/Project.h"

// The projects the studio has open, by project name. Removing an entry destroys the project. The project service
// changes the map directly, under its registry lock, and its spec cache looks projects up under the same lock. The
// connected units are kept apart, in the device floor's registry.
class Workspace {
public:
    using ClosedListener = std::function<void(const std::string& name)>;

    Workspace();
    virtual ~Workspace();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Takes the project out (destroying it) and then tells the closed-listeners its name. False, telling nobody, when
    // no project of that name is open. The project service calls it under its registry lock.
    bool closeProject(const std::string& name);
    // Hears of every project that closeProject takes out, while the owner lives (and keeps it alive while it runs).
    // It runs on the thread that closes the project, inside the project service's lock: it must not wait for other
    // threads that use the project service.
    void addClosedListener(std::weak_ptr<void> owner, ClosedListener listener);

    std::unordered_map<std::string, std::unique_ptr<Project>> projects;

private:
    struct Listener {
        std::weak_ptr<void> owner;
        ClosedListener heard;
    };
    std::mutex listenerMutex;
    std::vector<Listener> closedListeners;
};
