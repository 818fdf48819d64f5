#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Observer.h"
#include "ui/ForwardDeclarations.h"

// States of the connected units, by serial number.
using DeviceStateMap = std::unordered_map<std::string, HILDeviceStateDTO>;

// The explorer tree. Rows are named by paths of node ids. Every operation but reorderNodes takes a path below the
// invisible root (without its "root" element); the select and right-click callbacks receive paths from the root.
// An operation whose path names no row does nothing.
class ExplorerPresenter : public Observer<DeviceStateMap> {
public:
    using PathCallback = std::function<void(std::vector<std::string>)>;
    using EntryCallback = std::function<void(const std::string&)>;

    ~ExplorerPresenter() override = default;

    virtual bool addNode(const std::vector<std::string>& path, std::string id, std::string name) = 0;
    // A kind folder's rows stay in name order, as they are read at start-up: a resource's row is added, or renamed,
    // at its name's place.
    virtual void addResource(const std::vector<std::string>& path) = 0;
    virtual void removeNode(const std::vector<std::string>& path) = 0;
    virtual void renameNode(const std::vector<std::string>& path, std::string name) = 0;
    // Takes a path from the root.
    virtual void reorderNodes(const std::vector<std::string>& path) = 0;
    // False, adding nothing, when the project is shown already.
    virtual bool addProject(const ProjectDTO& project) = 0;
    virtual void removeProject(const ProjectDTO& project) = 0;
    // False, adding nothing, when the unit is shown already.
    virtual bool addDevice(const DeviceDTO& device) = 0;
    virtual void removeDevice(const DeviceDTO& device) = 0;
    virtual void renameDevice(const std::string& id, const std::string& name) = 0;
    virtual void setSelectCallback(PathCallback callback) = 0;
    virtual void setRightClickCallback(PathCallback callback) = 0;
    virtual void setSelectedItem(std::vector<std::string> path) = 0;
    virtual void setStatusIcon(std::vector<std::string> path, const std::string& icon) = 0;
    // Opens the row's name for editing; the callback receives the name the user confirms.
    virtual void startEntry(std::vector<std::string> path, EntryCallback callback) = 0;
    virtual void unselectItems() = 0;
    // Sets the status dot of the unit's row ("devices", id) from the unit's state.
    virtual void updateDeviceState(const std::string& id, const HILDeviceStateDTO& state) = 0;
};
