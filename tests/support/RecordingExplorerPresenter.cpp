/*
 * Implements an explorer that logs the calls made on it and keeps just enough state to answer as a
 * tree would. Each overridden operation first passes its name, path and text to record(), then
 * updates the selection, icons, open entries or callbacks it concerns. A test reads the log
 * through count() and callsOf(), and plays the user with the click and entry methods, which run
 * the callbacks stored earlier by setSelectCallback, setRightClickCallback and startEntry.
 */
#include "support/RecordingExplorerPresenter.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ostrel_test {

// Appends at the end, so calls holds the operations in the order they were made. The arguments are
// taken by value: a caller that still needs its path passes a copy and moves its own afterwards.
void RecordingExplorerPresenter::record(std::string operation, std::vector<std::string> path, std::string text) {
    calls.push_back({std::move(operation), std::move(path), std::move(text)});
}

void RecordingExplorerPresenter::onUpdate(const DeviceStateMap& /*states*/) {
    ++stateUpdates;
    record("onUpdate");
}

// Id and name share the one text field, joined by a slash: id "7" and name "Main" are recorded as
// "7/Main". The result is whatever the test put in addNodeResult.
bool RecordingExplorerPresenter::addNode(const std::vector<std::string>& path, std::string id, std::string name) {
    record("addNode", path, id + "/" + name);
    return addNodeResult;
}

void RecordingExplorerPresenter::addResource(const std::vector<std::string>& path) {
    record("addResource", path);
}

// The selection is cleared when the removed path is a prefix of it: removing {a, b} clears a
// selection of {a, b} or {a, b, c}, but leaves {a} or {a, d}. The size test must come first,
// because std::equal reads as many elements of the selection as the path has.
void RecordingExplorerPresenter::removeNode(const std::vector<std::string>& path) {
    record("removeNode", path);
    // A removed row takes its selection and its open entry with it.
    if (selected.size() >= path.size() && std::equal(path.begin(), path.end(), selected.begin())) {
        selected.clear();
    }
    entries_.erase(path);
}

void RecordingExplorerPresenter::renameNode(const std::vector<std::string>& path, std::string name) {
    record("renameNode", path, std::move(name));
}

void RecordingExplorerPresenter::reorderNodes(const std::vector<std::string>& path) {
    record("reorderNodes", path);
}

bool RecordingExplorerPresenter::addProject(const ProjectDTO& project) {
    record("addProject");
    // Without a hook the project counts as added.
    return onAddProject ? onAddProject(project) : true;
}

void RecordingExplorerPresenter::removeProject(const ProjectDTO& project) {
    record("removeProject");
    if (onRemoveProject) {
        onRemoveProject(project);
    }
}

bool RecordingExplorerPresenter::addDevice(const DeviceDTO& device) {
    record("addDevice");
    return onAddDevice ? onAddDevice(device) : true;
}

void RecordingExplorerPresenter::removeDevice(const DeviceDTO& device) {
    record("removeDevice");
    if (onRemoveDevice) {
        onRemoveDevice(device);
    }
}

void RecordingExplorerPresenter::renameDevice(const std::string& id, const std::string& name) {
    // The device's row is recorded under the path {"devices", id}, the same form updateDeviceState
    // uses, so a test can match both by path.
    record("renameDevice", {"devices", id}, name);
}

void RecordingExplorerPresenter::setSelectCallback(PathCallback callback) {
    record("setSelectCallback");
    selectCallback = std::move(callback);
}

void RecordingExplorerPresenter::setRightClickCallback(PathCallback callback) {
    record("setRightClickCallback");
    rightClickCallback = std::move(callback);
}

void RecordingExplorerPresenter::setSelectedItem(std::vector<std::string> path) {
    // Records a copy first; the move on the next line empties the local path.
    record("setSelectedItem", path);
    selected = std::move(path);
}

void RecordingExplorerPresenter::setStatusIcon(std::vector<std::string> path, const std::string& icon) {
    record("setStatusIcon", path, icon);
    // A later icon for the same path replaces the earlier one here, while the log keeps both.
    statusIcons[std::move(path)] = icon;
}

// The call is recorded even when the row is already open and the new callback is dropped, so the
// log can hold more startEntry calls than there are open entries.
void RecordingExplorerPresenter::startEntry(std::vector<std::string> path, EntryCallback callback) {
    record("startEntry", path);
    // A row already being edited keeps its first callback.
    entries_.emplace(std::move(path), std::move(callback));
}

void RecordingExplorerPresenter::unselectItems() {
    record("unselectItems");
    selected.clear();
}

void RecordingExplorerPresenter::updateDeviceState(const std::string& id, const HILDeviceStateDTO& state) {
    record("updateDeviceState", {"devices", id});
    deviceStates.emplace_back(id, state);
}

std::size_t RecordingExplorerPresenter::count(const std::string& operation) const {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const ExplorerCall& call) { return call.operation == operation; }));
}

// Returns copies in call order, so the result stays usable while further calls are recorded.
std::vector<ExplorerCall> RecordingExplorerPresenter::callsOf(const std::string& operation) const {
    std::vector<ExplorerCall> matching;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching),
                 [&](const ExplorerCall& call) { return call.operation == operation; });
    return matching;
}

bool RecordingExplorerPresenter::leftClick(const std::vector<std::string>& pathFromRoot) {
    if (!selectCallback) {
        return false;
    }
    // A copy: the callback may replace itself.
    PathCallback callback = selectCallback;
    callback(pathFromRoot);
    return true;
}

bool RecordingExplorerPresenter::rightClick(const std::vector<std::string>& pathFromRoot) {
    if (!rightClickCallback) {
        return false;
    }
    // Copied for the same reason as in leftClick.
    PathCallback callback = rightClickCallback;
    callback(pathFromRoot);
    return true;
}

bool RecordingExplorerPresenter::confirmEntry(const std::vector<std::string>& path, const std::string& name) {
    auto found = entries_.find(path);
    if (found == entries_.end()) {
        return false;
    }
    // The entry is closed before its callback runs: editing() is then already false inside it, and
    // the callback may call startEntry for the same path again. An entry with an empty callback
    // still closes and gives true.
    EntryCallback callback = std::move(found->second);
    entries_.erase(found);
    if (callback) {
        callback(name);
    }
    return true;
}

// Drops the callback without running it.
bool RecordingExplorerPresenter::cancelEntry(const std::vector<std::string>& path) {
    return entries_.erase(path) > 0;
}

} // namespace ostrel_test
