/*
 * Puts together the editing stack of a dashboard tab from the bottom up: graphics on the board,
 * the mode controllers on the graphics, the editor over both, then the adapter and the tool bar
 * that talk to the editor. Each part takes references or pointers to earlier ones, so the order of
 * construction matters. Once the stack is connected, the editor gets its first mode and the opened
 * document.
 */
#include "tabs/qt/monitor/QtMonitorTab.h"

#include <utility>

#include "core/Logger.h"
#include "model/factories/MonitorItemFactory.h"
#include "tabs/qt/monitor/MonitorItemPainters.h"
#include "ui/AssetManager.h"

QtMonitorTab::QtMonitorTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                           std::unique_ptr<ResourceDTO> resourceHandle, DesignClipboard& designClipboard,
                           UIGraphicsAccesoryBuilder* accessoryBuilder, MonitorItemFactory& factory)
    : QtDesignTab(std::move(tabController), assetManager, std::move(resourceHandle), designClipboard,
                  accessoryBuilder) {
    graphics =
        std::make_unique<MonitorGraphics>(*board, gridStep.get(), *assets, *builder, factory, dashboardPainterMakers());

    move = std::make_unique<MonitorMoveEditorController>(*graphics, *clipboard, *builder);
    place = std::make_unique<PlaceEditorController>(*graphics);
    // The keys are the editor's modes and must agree with the mode the tool bar requests for
    // placing, 1. The map holds plain pointers; move and place keep the ownership.
    controllers = {{0, move.get()}, {1, place.get()}};

    std::shared_ptr<Monitor> monitor = openedDocument();
    editor = std::make_unique<MonitorEditor>(monitor, controllers, *graphics, factory, *controller, *assets);
    adapter = std::make_unique<MonitorEditorAdapter>(editor.get());
    toolBarController = std::make_unique<MonitorToolBarController>(*adapter, *toolBar, *assets);

    connectStack();
    ostrel::log << ostrel::DEBUG << "This is a monitor tab " << std::endl;

    editor->setState({0, 0});
    editor->updateDesign(monitor, false);
}

QtMonitorTab::~QtMonitorTab() {
    ostrel::log << ostrel::DEBUG << "Destroying monitor tab" << std::endl;
    closeTab();
}
