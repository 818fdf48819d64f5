/*
 * Builds a fixed-size panel with a tree of component folders and turns a selection in it into an
 * editor state request. The constructor collects the folders from the catalogue, makes a node for
 * each folder and component, and populates the tree from them. Later, a selected path goes through
 * select to stateForPath, and the resulting state to the function given at construction.
 */
#include "tabs/qt/circuit/CircuitLibrary.h"

#include <utility>

#include "editor/EditorAdapters.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "tabs/circuit/CircuitLibraryContent.h"
#include "ui/AssetManager.h"
#include "widgets/qt/tree/EmptyTreeNodeGraphics.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"

namespace {

constexpr int panelWidth = 30;    // mPx
constexpr int panelHeight = 2000; // mPx; taller than any board, the board row clips it

ItemTreeNodeIconSet folderLooks() {
    return {
        {"folded", "unfolded", "none", "no_dot", "tree_text", "tree_background"},
        {"folded_selected", "unfolded_selected", "none", "no_dot", "highlight_foreground", "highlight_background"},
        {"folded_background", "unfolded_background", "none", "no_dot", "green", "pink"},
    };
}

// Folded and unfolded use the same icon, since component rows are given no children to unfold.
ItemTreeNodeIconSet componentLooks() {
    return {
        {"folded_empty", "folded_empty", "none", "no_dot", "tree_text", "tree_background"},
        {"folded_empty", "folded_empty", "none", "no_dot", "highlight_foreground", "highlight_background"},
        {"folded_empty", "folded_empty", "none", "no_dot", "green", "pink"},
    };
}

std::string colourText(const AssetManager& assets, const std::string& name) {
    const ColorAsset* colour = assets.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

// The lambda holds the adapter by reference, so the adapter must outlive any selection made in
// this panel.
CircuitLibrary::CircuitLibrary(CircuitEditorAdapter& adapter, AssetManager& assets, const CircuitItemsSpec& catalogue)
    : CircuitLibrary([&adapter](EditorState state) { adapter.setState(state); }, assets, catalogue) {}

// Only the addresses of the assets and the catalogue are kept, and select reads the catalogue
// later, so both must outlive this object. In the body these names mean the parameters, and
// requestState there has already been moved from.
CircuitLibrary::CircuitLibrary(EditorStateRequest requestState, AssetManager& assets, const CircuitItemsSpec& catalogue)
    : requestState(std::move(requestState)), assets(&assets), catalogue(&catalogue) {
    panel = new QWidget(nullptr);
    inner = new QWidget(nullptr);
    panelLayout = new QtVBoxLayoutNM(panel);
    innerLayout = new QtVBoxLayoutNM(inner);
    tree = std::make_unique<QtTreeWidget>(&assets);

    const int mPx = assets.getmPx();
    panel->setFixedSize(panelWidth * mPx, panelHeight * mPx);
    inner->setFixedSize(panelWidth * mPx - 1, panelHeight * mPx - 1);

    panel->setObjectName("CircuitLibMainWidget");
    // The object name in the selector keeps the border on this widget; a bare rule would also
    // reach its children.
    panel->setStyleSheet(QString::fromStdString("#CircuitLibMainWidget {border-right: 10px solid " +
                                                colourText(assets, "separator") + ";}"));
    inner->setObjectName("CircuitLibMainWidget2");
    inner->setStyleSheet("#CircuitLibMainWidget2 {background-color: red}");

    auto* strip = new QWidget(nullptr);
    strip->setFixedHeight(10);
    TreeNodeDTO root;
    root.id = "root";
    root.graphics = std::make_unique<EmptyTreeNodeGraphics>(strip);

    std::vector<std::unique_ptr<TreeNodeDTO>> folders;
    const std::vector<circuit_library::Folder> content = circuit_library::collectFolders(catalogue.specs);
    for (const circuit_library::Folder& folder : content) {
        // The name serves as both id and label. buildFolder appends, so folders.back() below is
        // this folder until the next round.
        buildFolder(folder.name, folder.name, folders);
        for (const circuit_library::Component& component : folder.components) {
            auto row = std::make_unique<TreeNodeDTO>();
            // The id is the type name, not the displayed one, so a changed display name does not
            // alter the node's id.
            row->id = component.typeName;
            row->graphics = std::make_unique<ItemTreeNodeGraphics>(&assets, component.displayName, componentLooks(), 1);
            folders.back()->children.push_back(std::move(row));
        }
    }
    root.children = std::move(folders);

    // The tree needs its root before the loop below can reach the folders and fold them, so that
    // the panel opens with each one closed.
    tree->setRoot(tree->populate(root, nullptr));
    for (const auto& folder : tree->root->children) {
        folder->fold();
    }

    panelLayout->addWidget(inner);
    panelLayout->addStretch(0);
    innerLayout->addWidget(static_cast<QWidget*>(tree->getShowable()));
    innerLayout->addStretch(0);

    // The callback holds this object's address, so the tree must not report selections after the
    // object has gone.
    tree->selectCallback = [this](std::vector<std::string> path) { select(path); };
}

CircuitLibrary::~CircuitLibrary() {
    // The tree goes first, while the panel that holds its widget still exists.
    tree.reset();
    // A panel with a parent is left for that parent to delete; only one that was never placed, or
    // was taken out again, is deleted here.
    if (panel && panel->parent() == nullptr) {
        delete panel.data();
    }
}

void* CircuitLibrary::getShowable() {
    return static_cast<QWidget*>(panel.data());
}

void CircuitLibrary::buildFolder(const std::string& id, const std::string& text,
                                 std::vector<std::unique_ptr<TreeNodeDTO>>& folders) {
    auto folder = std::make_unique<TreeNodeDTO>();
    folder->id = id;
    folder->graphics = std::make_unique<ItemTreeNodeGraphics>(assets, text, folderLooks(), 0);
    folders.push_back(std::move(folder));
}

void CircuitLibrary::select(const std::vector<std::string>& path) {
    // An empty request function makes a selection do nothing, where calling it would throw.
    if (requestState) {
        requestState(circuit_library::stateForPath(path, *catalogue));
    }
}
