#pragma once

#include <string>
#include <vector>

#include "ui/ExplorerPresenter.h"
#include "widgets/qt/tree/ItemTreeNodeIconSet.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNodeDTO.h"

class AssetManager;

// The explorer: under an invisible root a spacer, the "Devices" title with one row per unit, a spacer and the
// "Projects" title with one row per project, each project with its five kind folders and their resources. Rows are
// named by paths of ids below the root; an operation whose path names no row does nothing.
class QtExplorerPresenter : public ExplorerPresenter {
public:
    // Builds the skeleton into the tree, which keeps it.
    QtExplorerPresenter(AssetManager* manager, QtTreeWidget* tree);
    ~QtExplorerPresenter() override = default;

    QtExplorerPresenter(const QtExplorerPresenter&) = delete;
    QtExplorerPresenter& operator=(const QtExplorerPresenter&) = delete;

    // The unit states by serial number; sets each unit's dot.
    void onUpdate(const DeviceStateMap& states) override;
    // Adds nothing.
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
    // Blue idle, purple booting, red ready, yellow paused, green running; a unit whose link broke shows grey.
    void updateDeviceState(const std::string& id, const HILDeviceStateDTO& state) override;

    // The looks of a row without fold arrows: resources and units.
    static ItemTreeNodeIconSet createLeafIconSet(const std::string& type);
    // The looks of a row with fold arrows: projects and kind folders.
    static ItemTreeNodeIconSet createFolderIconSet(const std::string& type);
    // The status dot of a unit state.
    static std::string stateIcon(std::int32_t state);

    AssetManager* manager;
    QtTreeWidget* tree;

private:
    // The node of a path below the root; null for a path that names nothing.
    TreeNode* find(const std::vector<std::string>& path) const;
    void addProjectResources(const ProjectDTO& project, TreeNodeDTO& parent, const std::string& kind,
                             const std::string& title);
    void remove(TreeNode* node);
};
