/*
 * Closing a project destroys it first and then calls the listeners whose owners still live.
 */
#include "project/Workspace.h"

#include <utility>

Workspace::Workspace() = default;

Workspace::~Workspace() = default;

bool Workspace::closeProject(const std::string& name) {
    if (projects.erase(name) == 0) {
        return false;
    }
    // Listeners are called from a copy, with listenerMutex released, so one that calls
    // addClosedListener does not deadlock; its addition is heard from the next close.
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> guard(listenerMutex);
        listeners = closedListeners;
    }
    for (const Listener& listener : listeners) {
        if (std::shared_ptr<void> owner = listener.owner.lock()) {
            listener.heard(name);
        }
    }
    return true;
}

void Workspace::addClosedListener(std::weak_ptr<void> owner, ClosedListener listener) {
    std::lock_guard<std::mutex> guard(listenerMutex);
    closedListeners.push_back(Listener{std::move(owner), std::move(listener)});
}
