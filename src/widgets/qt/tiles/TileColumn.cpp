/*
 * Keeps a list of tiles in step with a Qt layout and fits the container's height to them. Adding,
 * closing and clearing each change both the list and the layout, then call resize. The container
 * belongs to whatever parent took it and may vanish first, so the methods that use it check its
 * guarded pointer; the tile pointers are plain and are valid only while the container lives.
 */
#include "widgets/qt/tiles/TileColumn.h"

#include <algorithm>

#include "ui/AssetManager.h"

TileColumn::TileColumn(AssetManager& manager) : manager(&manager) {
    const int mPx = manager.getmPx();
    container = new QWidget(nullptr);
    layout = new QVBoxLayout(container);
    container->setFixedWidth(40 * mPx);
    container->setFixedHeight(mPx);
    container->setObjectName("TileWidget");
    container->setStyleSheet("#TileWidget {background-color: transparent;}");
    layout->setContentsMargins(0, mPx, 0, 0);
    layout->setSpacing(mPx);
}

TileColumn::~TileColumn() {
    // The tiles live as long as the container does.
    if (!container) {
        return;
    }
    for (TileMessage* tile : tiles) {
        tile->closeCallback = nullptr;
    }
    if (container->parent() == nullptr) {
        delete container.data();
    }
}

void* TileColumn::getShowable() {
    return static_cast<QWidget*>(container.data());
}

TileMessage* TileColumn::addMessage(TileMessage::MessageType type, const std::string& title, const std::string& text) {
    if (!container || !layout) {
        return nullptr;
    }
    auto* tile = new TileMessage(*manager, type, title, text);
    layout->addWidget(tile);
    tiles.push_back(tile);
    // The wrapped callback captures the plain tile pointer; removeMessage looks it up in the list
    // before using it.
    tile->closeCallback = lifetime.wrap([this, tile] { removeMessage(tile); });
    resize();
    return tile;
}

void TileColumn::removeAllMessages() {
    if (!container) {
        // The tiles went with the container.
        tiles.clear();
        return;
    }
    while (!tiles.empty()) {
        TileMessage* tile = tiles.front();
        tiles.pop_front();
        dispose(tile);
    }
    // Anything else the layout still holds goes as well.
    while (QLayoutItem* item = layout ? layout->takeAt(0) : nullptr) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item over, so it is deleted here; that does not delete its widget,
        // which goes through deleteLater above.
        delete item;
    }
    resize();
}

void TileColumn::removeMessage(TileMessage* tile) {
    const auto found = std::find(tiles.begin(), tiles.end(), tile);
    // A second press that reaches a tile already closing finds nothing to do.
    if (found == tiles.end()) {
        return;
    }
    tiles.erase(found);
    dispose(tile);
    resize();
}

void TileColumn::dispose(TileMessage* tile) {
    // When a press led here, the tile is running a copy of this function, so clearing the member
    // does not destroy the code being executed.
    tile->closeCallback = nullptr;
    if (layout) {
        layout->removeWidget(tile);
    }
    tile->hide();
    tile->deleteLater();
}

void TileColumn::resize() {
    if (!container || !layout) {
        return;
    }
    container->updateGeometry();
    const int spacing = layout->spacing();
    int height = 0;
    // Tiles fix their height in their constructor, so height() holds before the layout has run.
    // Without tiles the sum stays 0 and the container has no height.
    for (const TileMessage* tile : tiles) {
        height += tile->height() + spacing;
    }
    if (tiles.size() > 1) {
        height -= spacing;
    }
    container->setFixedHeight(height);
    container->updateGeometry();
}
