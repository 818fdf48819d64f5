#include "editor/DesignEditor.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "compile/netlist/WireNormaliser.h"
#include "core/Logger.h"
#include "editor/CircuitGraphicsBase.h"
#include "editor/DesignGraphics.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "ui/tabs/ResourceTabControllerBase.h"

DesignEditor::DesignEditor(std::shared_ptr<Design> design, std::map<int, DesignEditorController*>& controllers,
                           DesignGraphics& graphics, DesignItemFactory& itemFactory,
                           ResourceTabControllerBase& resources, AssetManager& assetManager)
    : design(std::move(design)), controllers(controllers), graphics(&graphics), itemFactory(&itemFactory),
      resources(&resources), assetManager(&assetManager), history(std::make_unique<History<Design>>()) {
    graphics.setEditor(this);
}

DesignEditor::~DesignEditor() {
    graphics->setModeController(nullptr, nullptr);
    if (graphics->getEditor() == this) {
        graphics->setEditor(nullptr);
    }
}

void DesignEditor::logLap(const char* label) {
    const double elapsed = stopwatch.getTimeElapsed();
    ostrel::log << ostrel::INFO << label << (elapsed - lapMark) << " seconds" << std::endl;
    lapMark = elapsed;
}

void DesignEditor::graphicsUpdated() {
    stopwatch.start();
    lapMark = 0.0;
    markEdit(true);
    // Every item is replaced, so the history can take the recorded ones as they are.
    setAside(*design, false);
    design->items.clear();
    for (const auto& [key, widget] : graphics->getWidgets()) {
        design->items.emplace(key, widget->item);
    }
    logLap("readDesign : ");
    updateDesign(design, true);
    logLap("updateDesign : ");
}

std::vector<std::string> DesignEditor::projectPath() const {
    const std::vector<std::string>& segments = design->path.segments;
    return std::vector<std::string>(segments.begin(), segments.begin() + std::min<std::size_t>(2, segments.size()));
}

ProjectSpec DesignEditor::getProjectSpec() {
    std::shared_ptr<const ProjectSpec> shared = resources->getProjectSpec(projectPath());
    useProjectSpec(shared ? *shared : ProjectSpec{});
    return *cachedSpec;
}

void DesignEditor::requestProjectSpec(SpecHandler done) {
    // Whether the answer came within the call, and whether the request was counted as waiting.
    struct Wait {
        bool answered = false;
        bool counted = false;
    };
    auto wait = std::make_shared<Wait>();
    resources->requestProjectSpec(
        projectPath(), *assetManager,
        [this, alive = lifetime.watch(), wait, done = std::move(done)](std::shared_ptr<const ProjectSpec> spec) {
            wait->answered = true;
            if (alive.expired()) {
                return;
            }
            if (wait->counted && --specWaits == 0 && specWaitListener) {
                specWaitListener(false);
            }
            // Every project the service reads is named: a spec without a name stands for one it could not read.
            if (!spec || spec->projectName.empty()) {
                done(nullptr, spec ? spec->readFailure : std::string());
                return;
            }
            useProjectSpec(*spec);
            done(cachedSpec.get(), std::string());
        });
    if (!wait->answered) {
        wait->counted = true;
        if (specWaits++ == 0 && specWaitListener) {
            specWaitListener(true);
        }
    }
}

void DesignEditor::useProjectSpec(const ProjectSpec& project) {
    auto spec = std::make_unique<ProjectSpec>(project);
    spec->currentSheet = design->path.getName();
    cachedSpec = std::move(spec);
}

ProjectSpec* DesignEditor::getCachedProjectSpec() {
    if (!cachedSpec) {
        getProjectSpec();
    }
    return cachedSpec.get();
}

void DesignEditor::specialEvent(WidgetBase*, WidgetEvent) {}

void DesignEditor::widgetsRedrawn() {
    tellModesRebuilt();
}

std::string DesignEditor::getResourceName() {
    return design->path.getName();
}

void DesignEditor::askDocumentCurrent(std::function<void(bool current)> done) {
    resources->askDocumentCurrent([alive = lifetime.watch(), done = std::move(done)](bool current) {
        if (!alive.expired()) {
            done(current);
        }
    });
}

void DesignEditor::switchController(EditorState newState) {
    state = newState;
    if (current != nullptr) {
        current->stop();
    }
    const auto found = controllers.find(newState.mode);
    current = found == controllers.end() ? nullptr : found->second;
    graphics->setModeController(current, current);
}

void DesignEditor::setState(EditorState newState) {
    switchController(newState);
    if (current != nullptr) {
        current->start(newState);
    }
    notify(newState);
}

void DesignEditor::updateDesign(std::shared_ptr<Design> newDesign, bool save) {
    markEdit(save);
    design = std::move(newDesign);
    // Shared, not copied: the editor sets the document aside before it next changes it. The edit shows and is
    // recorded at once; should its save be refused, the history goes back to what it was before it.
    history->push(std::shared_ptr<const Design>(design));
    if (save) {
        saveEdit();
    }
}

void DesignEditor::saveToDisk(std::shared_ptr<Design> document, ResourceTabControllerBase::SaveAnswer answered) {
    std::vector<std::string> path = document->path.segments;
    resources->saveResource(std::move(path), document,
                            [name = document->path.getName(), answered = std::move(answered)](bool saved) {
                                if (!saved) {
                                    // The resource controller has told the user why, and that the tab shows what
                                    // the file holds again.
                                    ostrel::log << ostrel::ERROR << "Could not save " << name << std::endl;
                                }
                                if (answered) {
                                    answered(saved);
                                }
                            });
}

void DesignEditor::markEdit(bool save) {
    if (save && !openEdit) {
        openEdit = unwritten.mark(*history);
    }
}

void DesignEditor::saveEdit() {
    const std::uint64_t edit = openEdit ? *openEdit : unwritten.mark(*history);
    openEdit.reset();
    saveToDisk(design, [this, alive = lifetime.watch(), edit](bool saved) {
        if (alive.expired()) {
            return;
        }
        std::optional<History<Design>> before = unwritten.answered(edit, saved);
        if (before && before->getCurrent() != nullptr) {
            // The file keeps what the history held before the edit: the history and the board go back to it, and
            // the refused edit, with those made after it, is neither shown nor recorded.
            *history = std::move(*before);
            showCurrentEntry();
        }
    });
}

bool DesignEditor::stepHistory(bool back) {
    History<Design> before = *history;
    if (!(back ? history->undo() : history->redo())) {
        return false;
    }
    // Should the step's save be refused, the file still holds the entry just left: the history and the board go back
    // to it.
    openEdit = unwritten.mark(std::move(before));
    showCurrentEntry();
    saveEdit();
    return true;
}

void DesignEditor::showCurrentEntry() {
    // The items are replaced by the entry's; the live document may itself be an entry, the one just left.
    setAside(*design, false);
    const std::shared_ptr<const Design> entry = history->getCurrentSnapshot();
    if (!entry) {
        return;
    }
    design->path = entry->path;
    design->items = entry->items;
    rebuildWidgets(*entry);
    // The pin and junction markers belong to the widgets just rebuilt.
    graphics->refreshDesign();
}

void DesignEditor::setAside(Design& document, bool keepItems) {
    bool shared = history->isShared(&document);
    unwritten.forEachState([&](const History<Design>& before) { shared = shared || before.isShared(&document); });
    if (!shared) {
        return;
    }
    auto snapshot = std::make_shared<Design>();
    snapshot->path = document.path;
    snapshot->items = keepItems ? document.items : std::move(document.items);
    history->replaceShared(&document, snapshot);
    unwritten.forEachState([&](History<Design>& before) { before.replaceShared(&document, snapshot); });
}

void DesignEditor::rebuildWidgets(const Design& source) {
    graphics->rebuildWidgets(source);
    tellModesRebuilt();
}

void DesignEditor::tellModesRebuilt() {
    for (const auto& entry : controllers) {
        if (entry.second != nullptr) {
            entry.second->widgetsRebuilt();
        }
    }
}

CircuitEditor::CircuitEditor(std::shared_ptr<Circuit> circuit, std::map<int, DesignEditorController*>& controllers,
                             CircuitGraphicsBase& graphics, CircuitItemFactory& itemFactory,
                             ResourceTabControllerBase& resources, AssetManager& assetManager)
    : DesignEditor(std::move(circuit), controllers, graphics, itemFactory, resources, assetManager),
      circuitGraphics(&graphics), circuitFactory(&itemFactory) {}

CircuitEditor::~CircuitEditor() {
    circuitGraphics->setNodeController(nullptr);
}

void CircuitEditor::specialEvent(WidgetBase* widget, WidgetEvent) {
    if (widget == nullptr) {
        return;
    }
    const auto sheet = widget->item.attributes.find("HierarchicalSheet");
    std::vector<std::string> path = design->path.segments;
    if (path.size() < 4) {
        // Only a project's circuit has a sibling to open.
        return;
    }
    path[3] = sheet == widget->item.attributes.end() ? std::string() : sheet->second;
    resources->browseToResource(path);
}

void CircuitEditor::setState(EditorState newState) {
    switchController(newState);
    if (newState.mode == 1) {
        circuitGraphics->setNodeController(dynamic_cast<WidgetEventsController<NodePainter*>*>(current));
    }
    // Observers learn the mode before it starts, so a mode that hands over at once leaves them with the final one.
    notify(newState);
    if (current != nullptr) {
        current->start(newState);
    }
}

void CircuitEditor::updateDesign(std::shared_ptr<Design> newDesign, bool save) {
    // The history as it was before the edit, taken before the document changes in place.
    markEdit(save);
    if (auto circuit = std::dynamic_pointer_cast<Circuit>(newDesign)) {
        setAside(*circuit, true);
        try {
            ostrel_algo::simplifyCircuit(*circuit, *circuitFactory);
        } catch (const std::exception& error) {
            // The circuit is left as it was; it is still drawn, saved and recorded.
            ostrel::log << ostrel::ERROR << "The wires of " << circuit->path.getName()
                        << " could not be normalised: " << error.what() << std::endl;
        }
    }
    logLap("simplifyCircuit : ");
    rebuildWidgets(*newDesign);
    // The markers follow every rebuild, the first load included; they are only redrawn where pads moved.
    circuitGraphics->refreshDesign();
    logLap("redrawAll : ");
    DesignEditor::updateDesign(std::move(newDesign), save);
}

MonitorEditor::MonitorEditor(std::shared_ptr<Monitor> monitor, std::map<int, DesignEditorController*>& controllers,
                             DesignGraphics& graphics, MonitorItemFactory& itemFactory,
                             ResourceTabControllerBase& resources, AssetManager& assetManager)
    : DesignEditor(std::move(monitor), controllers, graphics, itemFactory, resources, assetManager) {}

void MonitorEditor::setState(EditorState newState) {
    DesignEditor::setState(newState);
}

void MonitorEditor::updateDesign(std::shared_ptr<Design> newDesign, bool save) {
    markEdit(save);
    rebuildWidgets(*newDesign);
    DesignEditor::updateDesign(std::move(newDesign), save);
}
