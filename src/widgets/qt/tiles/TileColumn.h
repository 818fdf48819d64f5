#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <list>
#include <string>

#include "core/LifetimeGuard.h"
#include "ui/UIShowable.h"
#include "widgets/qt/tiles/TileMessage.h"

class AssetManager;

// A narrow transparent column of notice tiles, placed over a design canvas by its tab. Tiles stack in the order
// added; the user closes one with its close control and the column shrinks to the rest.
class TileColumn : public UIShowable {
public:
    explicit TileColumn(AssetManager& manager);
    // The tiles stay with the container, which stays with whatever parent took it (and goes when nothing did);
    // their close controls no longer reach this column.
    ~TileColumn() override;

    TileColumn(const TileColumn&) = delete;
    TileColumn& operator=(const TileColumn&) = delete;

    // The container, as a QWidget*.
    void* getShowable() override;

    // Adds a tile at the bottom of the column and returns it; null when the column's container has gone.
    TileMessage* addMessage(TileMessage::MessageType type, const std::string& title, const std::string& text);
    // Takes that tile away, as its close control does; nothing when it is no longer in the column.
    void removeMessage(TileMessage* tile);
    // Takes every tile away at once, as before a new round of findings.
    void removeAllMessages();

    AssetManager* manager;
    QPointer<QWidget> container;
    QPointer<QVBoxLayout> layout;
    // In the order added; the container's Qt children.
    std::list<TileMessage*> tiles;

private:
    // Takes the tile off the layout and out of sight at once; its memory goes on a later turn of the event loop,
    // since the press that closes it is still being handled inside it.
    void dispose(TileMessage* tile);
    void resize();

    // Last, so that close controls stop reaching the column before anything else of it goes.
    LifetimeGuard lifetime;
};
