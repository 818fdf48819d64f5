#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tabs/circuit/EditorStateRequest.h"
#include "ui/UIShowable.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/tree/QtTreeWidget.h"

class AssetManager;
class CircuitEditorAdapter;
class CircuitItemsSpec;

// The circuit tab's component palette: a narrow panel with a tree of folders of the item kinds listed in the
// library, all folded at first. Choosing a component puts the editor into place mode for that kind; choosing a
// folder or the empty space returns it to selecting and moving. The content is built once.
class CircuitLibrary : public UIShowable {
public:
    CircuitLibrary(CircuitEditorAdapter& adapter, AssetManager& assets, const CircuitItemsSpec& catalogue);
    CircuitLibrary(EditorStateRequest requestState, AssetManager& assets, const CircuitItemsSpec& catalogue);
    // Destroys the tree; the panel goes with its Qt parent, or here when nothing took it.
    ~CircuitLibrary() override;

    CircuitLibrary(const CircuitLibrary&) = delete;
    CircuitLibrary& operator=(const CircuitLibrary&) = delete;

    // The panel, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;

    EditorStateRequest requestState;
    AssetManager* assets;
    const CircuitItemsSpec* catalogue;
    QPointer<QWidget> panel;
    QPointer<QWidget> inner;
    QPointer<QtVBoxLayoutNM> panelLayout;
    QPointer<QtVBoxLayoutNM> innerLayout;
    std::unique_ptr<QtTreeWidget> tree;

private:
    void buildFolder(const std::string& id, const std::string& text,
                     std::vector<std::unique_ptr<TreeNodeDTO>>& folders);
    void select(const std::vector<std::string>& path);
};
