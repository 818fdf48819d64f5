#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device/HILDeviceStateDTO.h"
#include "ui/ExplorerPresenter.h"

namespace ostrel_test {

// One call made on the explorer: the operation's name, the path it named and its text argument (name, icon, id).
struct ExplorerCall {
    std::string operation;
    std::vector<std::string> path;
    std::string text;
};

// An explorer that records what the logic asks of it and lets a test play the user: click rows and confirm renames.
// Calls that carry records of other parts (projects, units) are recorded by name only; a test that knows those
// records inspects them through the hooks, whose answer is then the call's result. Unit states, plain values, are
// kept whole.
class RecordingExplorerPresenter : public ExplorerPresenter {
public:
    void onUpdate(const DeviceStateMap& states) override;
    bool addNode(const std::vector<std::string>& path, std::string id, std::string name) override;
    void addResource(const std::vector<std::string>& path) override;
    void removeNode(const std::vector<std::string>& path) override;
    void renameNode(const std::vector<std::string>& path, std::string name) override;
    void reorderNodes(const std::vector<std::string>& path) override;
    bool addProject(const ProjectDTO& project) override;
    void removeProject(const ProjectDTO& project) override;
    bool addDevice(const DeviceDTO& device) override;
    void removeDevice(const DeviceDTO& device) override;
    void renameDevice(const std::string& id, const std::string& name) override;
    void setSelectCallback(PathCallback callback) override;
    void setRightClickCallback(PathCallback callback) override;
    void setSelectedItem(std::vector<std::string> path) override;
    void setStatusIcon(std::vector<std::string> path, const std::string& icon) override;
    void startEntry(std::vector<std::string> path, EntryCallback callback) override;
    void unselectItems() override;
    void updateDeviceState(const std::string& id, const HILDeviceStateDTO& state) override;

    std::size_t count(const std::string& operation) const;
    std::vector<ExplorerCall> callsOf(const std::string& operation) const;

    // The user clicks a row; paths are from the root, as the tree reports them. False when no callback is set.
    bool leftClick(const std::vector<std::string>& pathFromRoot);
    bool rightClick(const std::vector<std::string>& pathFromRoot);
    // The user confirms the name typed into the row opened by startEntry. False when that row is not being edited.
    bool confirmEntry(const std::vector<std::string>& path, const std::string& name);
    // The user leaves the entry without confirming. False when that row is not being edited.
    bool cancelEntry(const std::vector<std::string>& path);
    bool editing(const std::vector<std::string>& path) const { return entries_.count(path) > 0; }

    std::vector<ExplorerCall> calls;
    // Last status icon given to each path.
    std::map<std::vector<std::string>, std::string> statusIcons;
    // The selected row's path; empty when nothing is selected.
    std::vector<std::string> selected;
    std::size_t stateUpdates = 0;

    bool addNodeResult = true;
    std::function<bool(const ProjectDTO&)> onAddProject;
    std::function<void(const ProjectDTO&)> onRemoveProject;
    std::function<bool(const DeviceDTO&)> onAddDevice;
    std::function<void(const DeviceDTO&)> onRemoveDevice;
    // Every unit state pushed, in order, with the id it was pushed for.
    std::vector<std::pair<std::string, HILDeviceStateDTO>> deviceStates;

    PathCallback selectCallback;
    PathCallback rightClickCallback;

private:
    void record(std::string operation, std::vector<std::string> path = {}, std::string text = {});

    std::map<std::vector<std::string>, EntryCallback> entries_;
};

} // namespace ostrel_test
