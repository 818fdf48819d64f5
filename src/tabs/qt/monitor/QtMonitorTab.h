#pragma once

#include <memory>

#include "editor/DesignEditor.h"
#include "editor/EditorAdapters.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/qt/DesignBoardFrame.h"
#include "editor/qt/MonitorGraphics.h"
#include "model/resources/Monitor.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/QtDesignTab.h"
#include "tabs/qt/monitor/MonitorToolBarController.h"
#include "ui/tabs/ResourceTabControllerBase.h"

class AssetManager;
class DesignClipboard;
class MonitorItemFactory;
class UIGraphicsAccesoryBuilder;

// The tab in which a dashboard is edited: the tool bar that picks the kind of widget to place, above the board on
// which every widget shows as an inert preview in its frame. It builds and owns the whole editing stack. Opening a
// dashboard saves nothing; the editor starts in the move mode.
class QtMonitorTab : public QtDesignTab<Monitor, DesignBoardFrame, MonitorGraphics, MonitorMoveEditorController,
                                        MonitorEditor, MonitorEditorAdapter, MonitorToolBarController> {
public:
    QtMonitorTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assets,
                 std::unique_ptr<ResourceDTO> resource, DesignClipboard& clipboard, UIGraphicsAccesoryBuilder* builder,
                 MonitorItemFactory& factory);
    // Takes the editing stack down, then the root widget with the board.
    ~QtMonitorTab() override;

    MonitorMoveEditorController& getMoveController() const { return *move; }
};
