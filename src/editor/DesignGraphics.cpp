/*
 * Keeps the table of widgets filed by name, builds and erases them, and passes input from the
 * board and the widgets on to the current editing mode. An event climbs from painter to widget to
 * graphics and is then handed on through the asset manager's executeAfter, so the mode is looked
 * up only when that call runs. Edits are made to the items inside the widgets; the editor copies
 * those items into its document and calls back with rebuildWidgets, which replaces what cannot be
 * kept. A widget pointer is therefore good only until the next rebuild or removal, and code that
 * crosses one looks the widget up by name again.
 */
#include "editor/DesignGraphics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "editor/BoardExtent.h"
#include "editor/DesignEditorBase.h"
#include "model/factories/DesignItemFactory.h"
#include "model/parameters/ParameterFactory.h"
#include "model/resources/Design.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

// An item without a "Name" gives the empty string, which fileWidget then uses as its key like any
// other name.
std::string nameOf(const DesignItem& item) {
    const auto found = item.attributes.find("Name");
    return found == item.attributes.end() ? std::string() : found->second;
}

// The number n of a name prefix + n (decimal, no leading zero, n >= 1) when it is at most `limit`; 0 otherwise.
std::size_t numberAfter(std::string_view name, std::string_view prefix, std::size_t limit) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const std::string_view digits = name.substr(prefix.size());
    // At least one digit is left here, because a name no longer than the prefix was turned away
    // above. Stopping at 18 digits keeps the value below 10^18, so the multiplication below cannot
    // overflow a 64-bit size_t.
    if (digits.front() == '0' || digits.size() > 18) {
        return 0;
    }
    std::size_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value <= limit ? value : 0;
}

// The smallest n >= 1 such that prefix + n is none of the names: linear in their number. Names beyond the count
// cannot all be taken below it, so only numbers up to the count plus one need a mark.
template <typename NameWalk> std::string smallestFreeName(const std::string& prefix, std::size_t count, NameWalk walk) {
    // Slot 0 takes the marks of names that do not match or lie beyond the limit, and the search
    // starts at 1, so they have no effect. The walk may mark at most `count` names: then one of 1
    // to count + 1 stays free and the loop ends inside the vector. With prefix R and the names R1,
    // R2 and R7, count is 3, R7 exceeds the limit of 4 and lands in slot 0, and the result is R3.
    std::vector<bool> taken(count + 2, false);
    walk([&](std::string_view name) { taken[numberAfter(name, prefix, count + 1)] = true; });
    std::size_t n = 1;
    while (taken[n]) {
        ++n;
    }
    return prefix + std::to_string(n);
}

// The keep checks of one rebuild, begun and ended however the rebuild ends.
class KeepChecks {
public:
    explicit KeepChecks(DesignGraphics& graphics) : graphics(graphics) { graphics.beginKeepChecks(); }
    ~KeepChecks() { graphics.endKeepChecks(); }
    KeepChecks(const KeepChecks&) = delete;
    KeepChecks& operator=(const KeepChecks&) = delete;

private:
    DesignGraphics& graphics;
};

// Halves away from zero, as std::round does.
double snapped(double value, double step) {
    return std::round(value / step) * step;
}

} // namespace

// The painter is pointed at the widget's own copy of the item, not at `source`, so later changes
// to `item` are what it draws from. The painter must not be null.
WidgetBase::WidgetBase(const DesignItem& source, std::unique_ptr<WidgetPainter> itsPainter)
    : item(source), painter(std::move(itsPainter)) {
    painter->setItem(&item);
}

void WidgetBase::receiveEvent(WidgetPainter*, WidgetEvent event) {
    onEvent(getName(), event);
}

void WidgetBase::highlight() {
    painter->highlight();
}

void WidgetBase::unhighlight() {
    painter->unhighlight();
}

void WidgetBase::hoover() {
    painter->hoover();
}

void WidgetBase::setHint() {
    painter->setHint();
}

void WidgetBase::removeHint() {
    painter->removeHint();
}

std::string WidgetBase::getName() const {
    return nameOf(item);
}

DesignGraphics::DesignGraphics(DesignBoard& board, double* gridStep, AssetManager& assetManager,
                               UIGraphicsAccesoryBuilder& accessoryBuilder, DesignItemFactory& itemFactory)
    : board(&board), gridStep(gridStep), assetManager(&assetManager), accessoryBuilder(&accessoryBuilder),
      itemFactory(&itemFactory) {
    board.setController(this);
}

DesignGraphics::~DesignGraphics() {
    // The board may outlive the graphics for a moment while the tab is torn down.
    board->setController(nullptr);
}

void DesignGraphics::receiveEvent(std::string name, WidgetEvent event) {
    // The receiver is read when the call runs, not when the event arrives, so after a mode change
    // the event reaches the new mode, or nothing if the modes were detached. The name is held by
    // value because the widget that sent the event may be gone by then.
    assetManager->executeAfter(0, alive, [this, name = std::move(name), event]() {
        if (widgetReceiver != nullptr) {
            widgetReceiver->receiveEvent(name, event);
        }
    });
}

void DesignGraphics::receiveEvent(BoardEvent event) {
    assetManager->executeAfter(0, alive, [this, event]() {
        if (boardReceiver != nullptr) {
            boardReceiver->receiveEvent(event);
        }
    });
}

WidgetBase* DesignGraphics::createWidgetLike(DesignItem& item) {
    // Only the copy is renamed, so the caller's item keeps its name. Choosing a fresh name first
    // also avoids the warning that fileWidget logs for a name in use.
    DesignItem copy = item;
    copy.attributes["Name"] = generateName(copy.spec.shortName);
    return buildWidgetFromItem(copy);
}

void DesignGraphics::updateWidget(WidgetBase*) {}

void DesignGraphics::refreshDesign() {}

std::unique_ptr<Design> DesignGraphics::getDesign() {
    // The items are filed under the table's keys, and the design's path is left unset.
    auto design = std::make_unique<Design>();
    for (const auto& [key, widget] : widgets) {
        design->items.emplace(key, widget->item);
    }
    return design;
}

void DesignGraphics::specialEvent(WidgetBase* widget, WidgetEvent event) {
    if (editor != nullptr) {
        editor->specialEvent(widget, event);
    }
}

Position<double> DesignGraphics::getGridCursorPosition() {
    const Position<double> cursor = board->getCursorPosition();
    const double step = *gridStep;
    return {snapped(cursor.x, step), snapped(cursor.y, step)};
}

std::string DesignGraphics::generateName(const std::string& prefix) {
    // One mark per widget matches the count passed, as smallestFreeName needs.
    return smallestFreeName(prefix, widgets.size(), [this](const auto& mark) {
        for (const auto& entry : widgets) {
            mark(entry.second->getName());
        }
    });
}

WidgetBase* DesignGraphics::createWidget(unsigned index) {
    std::unique_ptr<DesignItem> item = itemFactory->createItem(index);
    if (!item) {
        ostrel::log << ostrel::WARNING << "No item kind at catalogue index " << index << std::endl;
        return nullptr;
    }
    item->attributes["Name"] = generateName(item->spec.shortName);
    return buildWidgetFromItem(*item);
}

std::vector<PlacedBox> DesignGraphics::drawnBoxes() {
    std::vector<PlacedBox> boxes;
    boxes.reserve(widgets.size());
    for (const auto& entry : widgets) {
        // A widget whose painter reports no box is left out, so the result can be shorter than the
        // table and its positions do not match the widgets.
        if (const std::optional<PlacedBox> box = entry.second->painter->drawnBox()) {
            boxes.push_back(*box);
        }
    }
    return boxes;
}

void DesignGraphics::keepOnBoard(const std::vector<WidgetBase*>& placed) {
    const std::optional<BoardDimensions> extent = getBoardExtent();
    if (!extent) {
        return;
    }
    std::vector<PlacedBox> boxes;
    // The boxes come from the items' places and sizes rather than from the drawings, and one shift
    // is worked out for the whole group so that its arrangement survives.
    for (const WidgetBase* widget : placed) {
        const DesignItem& item = widget->item;
        boxes.push_back({{item.x, item.y}, item.spec.width, item.spec.height});
    }
    const Position<double> shift = shiftOntoBoard(boxes, *extent, *gridStep);
    if (shift.x == 0.0 && shift.y == 0.0) {
        return;
    }
    for (WidgetBase* widget : placed) {
        // This changes the items in the widgets only; the document learns of it when the editor
        // next reads the widgets back.
        widget->item.x += shift.x;
        widget->item.y += shift.y;
        widget->painter->updatePosition();
    }
}

WidgetBase* DesignGraphics::getWidgetByName(const std::string& name) {
    const auto found = widgets.find(name);
    return found == widgets.end() ? nullptr : found->second.get();
}

void DesignGraphics::editItemProperties(std::string name) {
    WidgetBase* widget = getWidgetByName(name);
    if (widget == nullptr || !widget->item.spec.editable || editor == nullptr) {
        return;
    }
    // The window is drawn from the project's spec, which may have to be read first: the board goes on taking input
    // meanwhile, and only the part asked for last gets its window.
    const std::uint64_t request = ++itemWindowRequests;
    editor->requestProjectSpec([this, alive = alive.watch(), name, request](const ProjectSpec* spec,
                                                                            const std::string& failure) {
        // The lifetime test must come first, since the counter is a member of the graphics. If
        // requests 4 and 5 are both waiting, the answer to 4 finds the counter at 5 and is
        // dropped, its error message included.
        if (alive.expired() || request != itemWindowRequests) {
            return;
        }
        if (spec == nullptr) {
            accessoryBuilder->showMessage(MessageKind::Error, "Cannot edit the part",
                                          "Cannot open the window of " + name +
                                              ": the project's circuits, which it is drawn from, could not be read" +
                                              unreadSpecEnding(failure));
            return;
        }
        openItemWindow(name, *spec);
    });
}

void DesignGraphics::openItemWindow(const std::string& name, ProjectSpec spec) {
    // Looked up again: the part may have gone, or been replaced, while the spec was read.
    WidgetBase* widget = getWidgetByName(name);
    if (widget == nullptr || !widget->item.spec.editable || editor == nullptr) {
        return;
    }
    auto parameters = std::make_unique<ParameterFactory>(spec);
    ItemConfigWindow* window =
        accessoryBuilder->createItemConfigWindow(name, editor->getResourceName(), spec, widget->item.spec.fieldSpecs,
                                                 widget->item.attributes, std::move(parameters));
    if (window == nullptr) {
        return;
    }
    // The window outlives this call; a confirmation after the tab has closed finds nothing to update.
    window->setCallback(alive.wrap([this, name]() {
        // The editor's cycle rebuilds the widgets, so it has to run before the highlight, which a
        // rebuild would take away. The lookup by name afterwards avoids a pointer to a replaced
        // widget; if no widget has the old name any more, nothing is highlighted.
        if (editor != nullptr) {
            editor->graphicsUpdated();
        }
        refreshDesign();
        if (WidgetBase* edited = getWidgetByName(name)) {
            edited->highlight();
        }
    }));
}

void DesignGraphics::clearWidgets() {
    for (auto& entry : widgets) {
        entry.second->painter->erase();
    }
    widgets.clear();
}

// By default no widget is kept, so a rebuild draws them all again; a subclass overrides this to
// spare unchanged ones.
bool DesignGraphics::canKeepWidget(const WidgetBase&, const DesignItem&) {
    return false;
}

void DesignGraphics::rebuildWidgets(const Design& source) {
    const auto filedByName = [](const std::string& key, const DesignItem& item) {
        const auto name = item.attributes.find("Name");
        return name != item.attributes.end() && name->second == key;
    };
    // Matching old widgets to new items by key works only while each key equals its item's name.
    // When a widget filed under R1 has an item now named R2, the test fails and everything is
    // built again, which files it under its current name.
    bool keyedByName = true;
    for (const auto& [key, item] : source.items) {
        keyedByName = keyedByName && filedByName(key, item);
    }
    for (const auto& [key, widget] : widgets) {
        keyedByName = keyedByName && filedByName(key, widget->item);
    }
    if (!keyedByName) {
        clearWidgets();
        for (const auto& entry : source.items) {
            DesignItem item = entry.second;
            buildWidgetFromItem(item);
        }
        return;
    }
    // Names are unique keys on both sides, so no build below can meet a name in use.
    {
        // The inner block ends the keep checks before the first missing widget is built.
        const KeepChecks checks(*this);
        for (auto entry = widgets.begin(); entry != widgets.end();) {
            const auto item = source.items.find(entry->first);
            if (item != source.items.end() && canKeepWidget(*entry->second, item->second)) {
                // A kept widget must look like a newly built one, without highlight or hint; the
                // modes mark theirs again afterwards.
                entry->second->unhighlight();
                entry->second->removeHint();
                ++entry;
            } else {
                entry->second->painter->erase();
                entry = widgets.erase(entry);
            }
        }
    }
    for (const auto& [key, item] : source.items) {
        // Keys still in the table belong to widgets kept above; the rest are new items or ones
        // whose old widget was just erased.
        if (widgets.count(key) == 0) {
            DesignItem copy = item;
            buildWidgetFromItem(copy);
        }
    }
}

bool DesignGraphics::removeWidget(const std::string& name) {
    const auto found = widgets.find(name);
    if (found == widgets.end()) {
        return false;
    }
    // The drawing is erased while the painter still exists, as dropping the table entry destroys
    // the widget. The document is not touched here.
    found->second->painter->erase();
    widgets.erase(found);
    return true;
}

// Passing null for both detaches the modes; events already queued then find no receiver and are
// dropped.
void DesignGraphics::setModeController(WidgetEventsController<std::string>* widgetController,
                                       BoardEventsController* boardController) {
    WidgetEventsPublisher<std::string>::setController(widgetController);
    BoardEventsPublisher::setController(boardController);
}

WidgetBase* DesignGraphics::fileWidget(const DesignItem& source, std::unique_ptr<WidgetPainter> painter,
                                       bool paintBeforeUpdate) {
    auto widget = std::make_unique<WidgetBase>(source, std::move(painter));
    std::string name = widget->getName();
    if (widgets.count(name) != 0) {
        // Two items under one name: keep both, so that the next save writes both. The fresh name must be free as a
        // key too, since a key need not match its widget's name.
        const std::string taken = name;
        // Each widget marks two names, its key and its item's name, hence twice the table's size
        // as the count.
        name = smallestFreeName(source.spec.shortName, 2 * widgets.size(), [this](const auto& mark) {
            for (const auto& entry : widgets) {
                mark(entry.first);
                mark(entry.second->getName());
            }
        });
        widget->item.attributes["Name"] = name;
        ostrel::log << ostrel::WARNING << "The name " << taken << " is used by another item; this "
                    << source.spec.typeName << " is renamed " << name << std::endl;
    }
    WidgetPainter* drawing = widget->painter.get();
    if (paintBeforeUpdate) {
        drawing->paint();
    }
    // The links are made before updateWidget runs, so an override gets a widget already connected
    // to the graphics, though not yet in the table.
    drawing->setController(widget.get());
    widget->setController(this);
    updateWidget(widget.get());
    drawing->paint();
    // Copied after updateWidget and the final paint, so it holds the item as it was last drawn
    // here, including what updateWidget changed.
    widget->drawn = widget->item;
    // Taken before the move empties `widget`. The table owns the object from then on, and the
    // returned pointer stays valid until that entry is erased.
    WidgetBase* filed = widget.get();
    widgets.emplace(name, std::move(widget));
    return filed;
}

double DesignGraphics::mPx() const {
    return static_cast<double>(assetManager->getmPx());
}
