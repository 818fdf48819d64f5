/*
 * Keeps the explorer's tree in step with the projects and units it is told about. New rows are
 * first described as TreeNodeDTO objects, with their children, and then handed to the tree widget,
 * which makes the nodes. The presenter stores no nodes itself: each operation on an existing row
 * looks it up again by its path of ids through find(). Ids and visible texts are separate, and
 * paths are made of ids, so changing an id changes the path by which later calls must name the
 * row.
 */
#include "shell/qt/QtExplorerPresenter.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Logger.h"
#include "device/DeviceDTO.h"
#include "device/HILDeviceStateDTO.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceKinds.h"
#include "ui/AssetManager.h"
#include "ui/StatusIconSet.h"
#include "widgets/qt/tree/EmptyTreeNodeGraphics.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/TitleTreeNodeGraphics.h"
#include "widgets/qt/tree/TreeNode.h"

namespace {

// These are ids, used as path parts, not the titles the user reads. A resource's path below the
// root is "projects", the project's name, the kind and the resource's name.
const std::string ROOT = "root";
const std::string DEVICES = "devices";
const std::string PROJECTS = "projects";

std::unique_ptr<TreeNodeDTO> description(std::string id, std::unique_ptr<TreeNodeGraphics> graphics) {
    auto node = std::make_unique<TreeNodeDTO>();
    node->id = std::move(id);
    node->graphics = std::move(graphics);
    return node;
}

std::unique_ptr<TreeNodeGraphics> spacer(int height) {
    auto graphics = std::make_unique<DummyTreeNodeGraphics>();
    graphics->label->setFixedHeight(height);
    return graphics;
}

} // namespace

// Each look lists the folded icon, the unfolded icon, the row's own icon, the dot and two colours.
// The row's icon is named after the type: "device" gives "device", "device_selected" and
// "device_background", so a new type needs all three in the theme. Both fold slots hold the same
// empty icon, as such a row has nothing to fold.
ItemTreeNodeIconSet QtExplorerPresenter::createLeafIconSet(const std::string& type) {
    ItemTreeNodeIconSet set;
    set.normal = {"folded_empty", "folded_empty", type, "no_dot", "tree_text", "tree_background"};
    set.selected = {"folded_empty", "folded_empty",         type + "_selected",
                    "no_dot",       "highlight_foreground", "highlight_background"};
    set.background = {"folded_empty", "folded_empty", type + "_background", "no_dot", "green", "pink"};
    return set;
}

// Starts from the leaf looks and replaces only the fold icons, so icon names, dots and colours
// follow the same rules for both sorts of row.
ItemTreeNodeIconSet QtExplorerPresenter::createFolderIconSet(const std::string& type) {
    ItemTreeNodeIconSet set = createLeafIconSet(type);
    set.normal.foldedIcon = "folded";
    set.normal.unfoldedIcon = "unfolded";
    set.selected.foldedIcon = "folded_selected";
    set.selected.unfoldedIcon = "unfolded_selected";
    set.background.foldedIcon = "folded_background";
    set.background.unfoldedIcon = "unfolded_background";
    return set;
}

// These numbers are not those of the control bar's BarState: there 0 means running, while here
// running is 4, the green dot.
std::string QtExplorerPresenter::stateIcon(std::int32_t state) {
    switch (state) {
    case 0:
        return "blue_dot";
    case 1:
        return "purple_dot";
    case 2:
        return "red_dot";
    case 3:
        return "yellow_dot";
    case 4:
        return "green_dot";
    default:
        return "";
    }
}

QtExplorerPresenter::QtExplorerPresenter(AssetManager* manager, QtTreeWidget* tree) : manager(manager), tree(tree) {
    auto* strip = new QWidget(nullptr);
    strip->setFixedHeight(10);
    auto root = description(ROOT, std::make_unique<EmptyTreeNodeGraphics>(strip));
    // The product is cut to whole pixels: with 5 pixels to the unit, 7.5 becomes 7.
    const int spacerHeight = static_cast<int>(manager->getmPx() * 1.5);
    root->children.push_back(description("dummy_top", spacer(spacerHeight)));
    root->children.push_back(description(DEVICES, std::make_unique<TitleTreeNodeGraphics>(manager, "Devices")));
    root->children.push_back(description("dummy_mid", spacer(spacerHeight)));
    root->children.push_back(description(PROJECTS, std::make_unique<TitleTreeNodeGraphics>(manager, "Projects")));
    tree->setRoot(tree->populate(*root, nullptr));
    tree->dumpNode(tree->root.get(), 0);
    tree->dumpNode(tree->root.get(), 0);
}

// Callers leave out the root's id and it is put in front here, so {"projects"} is looked up as
// {"root", "projects"}. An empty path therefore names the root itself, which remove() and
// setSelectedItem() turn away.
TreeNode* QtExplorerPresenter::find(const std::vector<std::string>& path) const {
    std::vector<std::string> rooted{ROOT};
    rooted.insert(rooted.end(), path.begin(), path.end());
    return tree->findNodeById(rooted);
}

void QtExplorerPresenter::onUpdate(const DeviceStateMap& states) {
    for (const auto& [id, state] : states) {
        updateDeviceState(id, state);
    }
}

bool QtExplorerPresenter::addNode(const std::vector<std::string>& /*path*/, std::string /*id*/, std::string /*name*/) {
    return true;
}

void QtExplorerPresenter::addResource(const std::vector<std::string>& path) {
    // The length is tested first because the parts are read by index below. A row that already
    // exists is left alone, so reporting the same file twice does not add it twice.
    if (path.size() != 4 || find(path) != nullptr) {
        return;
    }
    // The folder is missing when the project has no row, and the resource is then ignored.
    // addProject() makes a folder for every kind, even an empty one, so a shown project has a
    // place for its first resource.
    TreeNode* folder = find({PROJECTS, path[1], path[2]});
    if (folder == nullptr) {
        return;
    }
    const std::string& name = path[3];
    // The last argument is the row's depth below its title: 0 for projects and units, 1 for kind
    // folders, 2 for resources.
    auto leaf = description(name, std::make_unique<ItemTreeNodeGraphics>(manager, name, createLeafIconSet(path[2]), 2));
    tree->addChild(folder, *leaf);
    // In name order, as the rows read at start-up, whatever order the files come in.
    tree->sortChildren(folder);
}

void QtExplorerPresenter::remove(TreeNode* node) {
    // The root must stay, since every lookup starts from it.
    if (node == nullptr || node == tree->root.get()) {
        return;
    }
    tree->removeNode(node);
}

void QtExplorerPresenter::removeNode(const std::vector<std::string>& path) {
    remove(find(path));
}

void QtExplorerPresenter::renameNode(const std::vector<std::string>& path, std::string name) {
    TreeNode* node = find(path);
    if (node == nullptr) {
        return;
    }
    // The id takes a copy before the name is moved into the graphics; the other way round it would
    // be left with a moved-from string. From here on the old path no longer finds this row, which
    // is why the sort below goes through the node's parent.
    node->id = name;
    if (node->graphics) {
        node->graphics->setName(std::move(name));
    }
    if (path.size() == 4 && path[0] == PROJECTS) {
        tree->sortChildren(node->parent); // a resource's row goes to its new name's place
    }
}

void QtExplorerPresenter::reorderNodes(const std::vector<std::string>& path) {
    tree->sortChildren(tree->findNodeById(path));
}

// The kind serves as the folder's id and as the stem of its icons, while the title is only what
// the user reads. The folder is added even when the project has no resources of that kind.
void QtExplorerPresenter::addProjectResources(const ProjectDTO& project, TreeNodeDTO& parent, const std::string& kind,
                                              const std::string& title) {
    auto folder = description(
        kind, std::make_unique<ItemTreeNodeGraphics>(manager, title, createFolderIconSet(kind + "_folder"), 1));
    if (const auto names = project.resources.find(kind); names != project.resources.end()) {
        // A std::set: already in byte order.
        for (const std::string& name : names->second) {
            folder->children.push_back(
                description(name, std::make_unique<ItemTreeNodeGraphics>(manager, name, createLeafIconSet(kind), 2)));
        }
    }
    parent.children.push_back(std::move(folder));
}

bool QtExplorerPresenter::addProject(const ProjectDTO& project) {
    // The name alone identifies a project here, so a second project with the same name in another
    // directory counts as already shown and gives false.
    const std::string name = project.path.getName();
    if (find({PROJECTS, name}) != nullptr) {
        return false;
    }
    TreeNode* projects = find({PROJECTS});
    if (projects == nullptr) {
        return false;
    }
    auto row =
        description(name, std::make_unique<ItemTreeNodeGraphics>(manager, name, createFolderIconSet("project"), 0));
    // The whole subtree is described before the tree is touched, so the project appears in one
    // step with its folders and resources in place.
    for (const resource_kind::Row& kind : resource_kind::all()) {
        addProjectResources(project, *row, kind.name, kind.title);
    }
    TreeNode* added = tree->addChild(projects, *row);
    // Folding works on the node the tree made, not on the description, so it can only follow
    // addChild(). The new project starts closed at every level.
    tree->foldRecursively(added);
    return true;
}

void QtExplorerPresenter::removeProject(const ProjectDTO& project) {
    remove(find({PROJECTS, project.path.getName()}));
}

bool QtExplorerPresenter::addDevice(const DeviceDTO& device) {
    if (find({DEVICES, device.serialNumber}) != nullptr) {
        return false;
    }
    TreeNode* devices = find({DEVICES});
    if (devices == nullptr) {
        return false;
    }
    // The serial number is the id and the name is only the label, so two units with the same name
    // get separate rows.
    auto row = description(device.serialNumber, std::make_unique<ItemTreeNodeGraphics>(manager, device.name,
                                                                                       createLeafIconSet("device"), 0));
    tree->addChild(devices, *row);
    return true;
}

void QtExplorerPresenter::removeDevice(const DeviceDTO& device) {
    remove(find({DEVICES, device.serialNumber}));
}

// Changes the label alone. The id remains the serial number, so paths to the unit stay valid,
// unlike after renameNode().
void QtExplorerPresenter::renameDevice(const std::string& id, const std::string& name) {
    TreeNode* node = find({DEVICES, id});
    if (node != nullptr && node->graphics) {
        node->graphics->setName(name);
    }
}

void QtExplorerPresenter::setSelectCallback(PathCallback callback) {
    tree->selectCallback = std::move(callback);
}

void QtExplorerPresenter::setRightClickCallback(PathCallback callback) {
    tree->rightClickCallback = std::move(callback);
}

void QtExplorerPresenter::setSelectedItem(std::vector<std::string> path) {
    TreeNode* node = find(path);
    if (node == nullptr || node == tree->root.get()) {
        return;
    }
    // Opens the rows above so that the selected one can be seen. The loop stops at the root, the
    // one node without a parent: for a resource it unfolds the kind folder, the project and the
    // "Projects" title.
    for (TreeNode* above = node->parent; above != nullptr && above->parent != nullptr; above = above->parent) {
        above->unfold();
    }
    tree->setSelected(node);
}

void QtExplorerPresenter::setStatusIcon(std::vector<std::string> path, const std::string& icon) {
    TreeNode* node = find(path);
    if (node != nullptr && node->graphics) {
        // The selected look has its own icon, named by a suffix: "red_dot" is paired with
        // "red_dot_selected". An icon passed here needs both names in the theme.
        node->graphics->setStatusIconSet(StatusIconSet{icon + "_selected", icon, icon});
    }
}

void QtExplorerPresenter::startEntry(std::vector<std::string> path, EntryCallback callback) {
    TreeNode* node = find(path);
    if (node == nullptr) {
        return;
    }
    // Only item rows can be edited in place. For other graphics the cast gives null, and the
    // callback is dropped without being called.
    if (auto* row = dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get())) {
        row->startRename(std::move(callback));
    }
}

void QtExplorerPresenter::unselectItems() {
    TreeNode* node = tree->selected;
    if (node == nullptr) {
        return;
    }
    // The selection is recorded in three places, the node's flag, its graphics and the tree's
    // pointer, and all three are cleared together. The pointer goes last, and the row itself stays
    // in the tree.
    node->selected = false;
    if (node->graphics) {
        node->graphics->unselect();
    }
    ostrel::log << ostrel::DEBUG << "unselected: " << node->id << std::endl;
    tree->selected = nullptr;
}

void QtExplorerPresenter::updateDeviceState(const std::string& id, const HILDeviceStateDTO& state) {
    TreeNode* node = find({DEVICES, id});
    if (node == nullptr) {
        return;
    }
    // A broken link outranks the state number, which is only the last one reported. The early
    // return keeps that number's colour from replacing the grey dot.
    if (state.lost) {
        // The theme has no selected look of the grey dot; it shows in both looks.
        if (node->graphics) {
            node->graphics->setStatusIconSet(StatusIconSet{"gray_dot", "gray_dot", "gray_dot"});
        }
        return;
    }
    setStatusIcon({DEVICES, id}, stateIcon(state.state));
}
