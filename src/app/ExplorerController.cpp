#include "app/ExplorerController.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/NavigationService.h"
#include "app/SettingsSaving.h"
#include "app/loading/ProjectLoadController.h"
#include "app/loading/ProjectOperations.h"
#include "app/loading/ResourceLoadController.h"
#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "device/Device.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/HILDeviceStateDTO.h"
#include "device/controller/HILDeviceController.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/ContextMenuRequest.h"
#include "ui/ExplorerPresenter.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

const char* const PROJECTS = "projects";
const char* const DEVICES = "devices";

} // namespace

ExplorerController::ExplorerController(AssetManager& assetManager, ExplorerPresenter& explorer,
                                       NavigationService& navigation, ProjectService& projectService,
                                       DeviceService& deviceService, ResourceLoadController& resourceLoadController,
                                       ProjectLoadController& projectLoadController,
                                       ApplicationConfigController& appConfigController,
                                       UIGraphicsAccesoryBuilder& uiBuilder)
    : assetManager(assetManager), explorer(explorer), navigation(navigation), projectService(projectService),
      deviceService(deviceService), resourceLoadController(resourceLoadController),
      projectLoadController(projectLoadController), appConfigController(appConfigController), uiBuilder(uiBuilder) {
    explorer.setSelectCallback([this](std::vector<std::string> path) { select(std::move(path)); });
    explorer.setRightClickCallback([this](std::vector<std::string> path) { rightClick(std::move(path)); });
    projectService.resourceListChanges().attach(this);
    periodicTask();
    assetManager.executeAfter(folderPeriodMs, lifetime, [this] { followFolders(); });
}

ExplorerController::~ExplorerController() {
    projectService.resourceListChanges().detach(this);
    // The tree may outlive its controller: its clicks then do nothing.
    explorer.setSelectCallback([](std::vector<std::string>) {});
    explorer.setRightClickCallback([](std::vector<std::string>) {});
}

void ExplorerController::startGuardedEntry(const std::vector<std::string>& path,
                                           std::function<void(const std::string&)> action) {
    // The editor answers long after the menu has gone, possibly after this controller.
    explorer.startEntry(path, [alive = lifetime.watch(), action = std::move(action)](const std::string& text) {
        if (alive.lock()) {
            action(text);
        }
    });
}

void ExplorerController::followFolders() {
    FolderFollower& follower = projectService.folderFollower();
    const std::vector<std::string> names = projectService.getProjectNames();
    // The looks of projects closed since are let go; one under way ends on its own thread.
    std::erase_if(folderLooks,
                  [&names](const auto& entry) { return !std::binary_search(names.begin(), names.end(), entry.first); });
    for (const std::string& name : names) {
        // The studio's own operation on the project changes its folders: they are followed again once it has ended, so
        // that what it did is never taken for another program's doing.
        if (resourceLoadController.getOperations().underWay(name)) {
            continue;
        }
        std::optional<FolderFollower::Round> round = follower.roundOf(name);
        if (!round) {
            continue;
        }
        LookingThread& looking = projectService.lookingThread(name);
        std::unique_ptr<FolderLooks>& looks = folderLooks[name];
        if (!looks || !looks->postsTo(looking)) {
            looks = std::make_unique<FolderLooks>(assetManager, looking);
        }
        // A round still under way (a disk that stalls) is not asked for again. The look and the window share the
        // round, which shares the names last listed: nothing of a folder's contents is copied on the window.
        auto shared = std::make_shared<const FolderFollower::Round>(std::move(*round));
        looks->ask([shared] { return FolderFollower::look(*shared); },
                   [&follower, shared](const std::vector<FolderFollower::Found>& found) {
                       follower.apply(*shared, found);
                       follower.announce();
                   });
    }
    assetManager.executeAfter(folderPeriodMs, lifetime, [this] { followFolders(); });
}

void ExplorerController::onUpdate(const ResourceListChange& change) {
    if (change.added) {
        explorer.addResource(change.segments);
        return;
    }
    explorer.removeNode(change.segments);
    // A tab shown of it goes by itself, telling the user (see ResourceTabController); one kept hidden is let go.
    navigation.getTabCache().removeByPrefix(change.segments);
}

void ExplorerController::select(std::vector<std::string> path) {
    ostrel::log << ostrel::INFO << "Received path" << std::endl;
    for (const std::string& segment : path) {
        ostrel::log << ostrel::INFO << segment << "." << std::endl;
    }
    if (path.size() <= 2) {
        return;
    }
    // A resource's file is opened and read beside the window (see NavigationService::navigateToPath).
    navigation.navigateToPath(std::vector<std::string>(path.begin() + 1, path.end()));
}

void ExplorerController::rightClick(std::vector<std::string> path) {
    if (path.empty()) {
        return;
    }
    std::vector<std::string> p(path.begin() + 1, path.end());
    switch (p.size()) {
    case 0:
        rightClickBackground();
        return;
    case 2:
        if (p[0] == PROJECTS) {
            rightClickProject(std::move(p));
        } else if (p[0] == DEVICES) {
            rightClickDevice(std::move(p));
        }
        return;
    case 3:
    case 4: {
        const resource_kind::Row* row = p[0] == PROJECTS ? resource_kind::find(p[2]) : nullptr;
        if (row == nullptr) {
            return;
        }
        if (p.size() == 3) {
            folderMenu(std::move(p), row->newEntry, row->name);
        } else {
            resourceMenu(std::move(p), row->duplicable);
        }
        return;
    }
    default:
        return;
    }
}

void ExplorerController::rightClickBackground() {
    ContextMenuRequest menu;
    menu.items.push_back({"New Project", [this] { projectLoadController.createNewProjectWithDialog(); }});
    menu.items.push_back({"Import Project", [this] { projectLoadController.loadProjectWithDialog(); }});
    menu.items.push_back({"Configuration", [this] {
                              if (!appConfigController.config) {
                                  return;
                              }
                              uiBuilder.createApplicationConfigWindow(*appConfigController.config);
                              saveSettingsOrTell(appConfigController, uiBuilder);
                          }});
    uiBuilder.createContextMenu(menu);
}

void ExplorerController::rightClickProject(std::vector<std::string> path) {
    ContextMenuRequest menu;
    menu.items.push_back({"Rename", [this, path] {
                              // The load controller refuses a name that cannot be a folder name, and says why.
                              startGuardedEntry(path, [this, path](const std::string& text) {
                                  projectLoadController.renameProject(path, text);
                              });
                          }});
    menu.items.push_back({"Remove", [this, path] { projectLoadController.removeProject(path); }});
    uiBuilder.createContextMenu(menu);
}

void ExplorerController::rightClickDevice(std::vector<std::string> path) {
    ContextMenuRequest menu;
    menu.items.push_back({"Rename", [this, path] {
                              startGuardedEntry(path,
                                                [this, path](const std::string& text) { renameDevice(path[1], text); });
                          }});
    menu.items.push_back({"Info", [this, path] {
                              if (!appConfigController.config) {
                                  return;
                              }
                              uiBuilder.createDeviceConfigWindow(*appConfigController.config, path[1]);
                              saveSettingsOrTell(appConfigController, uiBuilder);
                          }});
    uiBuilder.createContextMenu(menu);
}

void ExplorerController::renameResourceEntry(const std::vector<std::string>& path) {
    // The load controller refuses a name that cannot be a file name, and says why.
    startGuardedEntry(path,
                      [this, path](const std::string& text) { resourceLoadController.renameResource(path, text); });
}

void ExplorerController::resourceMenu(std::vector<std::string> path, bool duplicable) {
    ContextMenuRequest menu;
    menu.items.push_back({"Rename", [this, path] { renameResourceEntry(path); }});
    if (duplicable) {
        menu.items.push_back({"Duplicate", [this, path] { resourceLoadController.duplicateResource(path); }});
    }
    menu.items.push_back({"Remove", [this, path] { resourceLoadController.removeResource(path); }});
    uiBuilder.createContextMenu(menu);
}

void ExplorerController::folderMenu(std::vector<std::string> path, const std::string& label, const std::string& kind) {
    ContextMenuRequest menu;
    menu.items.push_back({label, [this, path, kind] { resourceLoadController.createAndNameResource(path, kind); }});
    uiBuilder.createContextMenu(menu);
}

void ExplorerController::renameDevice(const std::string& serial, const std::string& name) {
    if (!appConfigController.config) {
        return;
    }
    auto& names = appConfigController.config->deviceNames;
    const auto own = names.find(serial);
    const std::string current = own == names.end() ? std::string() : own->second;
    const std::string renaming =
        "Cannot rename the unit " + (current.empty() ? serial : quotedName(current)) + " to " + quotedName(name) + ": ";
    const std::string kept = current.empty() ? "" : " It keeps the name " + quotedName(current) + ".";
    std::string refusal;
    if (name == current) {
        // Confirmed unchanged: nothing to do and nothing to tell.
    } else if (!isValidPathSegmentName(name)) {
        refusal = renaming + std::string(PATH_SEGMENT_NAME_RULE) + "." + kept;
    } else {
        for (const auto& [otherSerial, otherName] : names) {
            if (otherName == name) {
                refusal = renaming + "the unit " + otherSerial + " has that name already." + kept;
                break;
            }
        }
    }
    if (name == current || !refusal.empty()) {
        // The editor leaves the row showing what was typed: it goes back to the name the unit keeps.
        explorer.renameDevice(serial, current);
        if (!refusal.empty()) {
            ostrel::log << ostrel::WARNING << refusal << std::endl;
            uiBuilder.showMessage(MessageKind::Error, "Cannot rename the unit", refusal);
        }
        return;
    }
    // A unit unplugged while its row was being edited: there is nothing to rename, and its stored name stays.
    Device* unit = deviceService.getRegistry().getDevice(serial);
    if (unit == nullptr) {
        refusal = renaming + "the unit was unplugged meanwhile." + kept;
        ostrel::log << ostrel::WARNING << refusal << std::endl;
        uiBuilder.showMessage(MessageKind::Error, "Cannot rename the unit", refusal);
        return;
    }
    const std::string before = unit->name;
    unit->name = name;
    names[serial] = name;
    if (!saveSettingsOrTell(appConfigController, uiBuilder) && appConfigController.changedElsewhere()) {
        // The studio now holds the settings another program wrote: the unit keeps the name they give it, if any, and
        // the user, told, renames it again.
        const auto& read = appConfigController.config->deviceNames;
        const auto stored = read.find(serial);
        unit->name = stored != read.end() && !stored->second.empty() ? stored->second : before;
    }
    // The editor leaves the row's label as it was; relabelling it is ours.
    explorer.renameDevice(serial, unit->name);
}

namespace {

// A unit without a controller can be neither booted nor run: it shows as idle, under its own serial number.
HILDeviceStateDTO unitState(const DeviceDTO& unit) {
    if (unit.controller != nullptr) {
        return unit.controller->getDeviceState();
    }
    HILDeviceStateDTO idle;
    idle.serialNumber = unit.serialNumber;
    return idle;
}

} // namespace

void ExplorerController::periodicTask() {
    std::vector<std::string> serials;
    for (const auto& [serial, unit] : deviceService.getRegistry().devices) {
        serials.push_back(serial);
    }
    for (const std::string& serial : serials) {
        explorer.updateDeviceState(serial, unitState(deviceService.getDevice(serial)));
    }
    assetManager.executeAfter(devicePeriodMs, lifetime, [this] { periodicTask(); });
}
