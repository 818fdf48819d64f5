#include "tabs/qt/monitor/QtMonitorTab.h"

#include <QKeyEvent>

#include <utility>

#include "core/Logger.h"
#include "editor/qt/KeyTranslation.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/Monitor.h"
#include "tabs/qt/monitor/MonitorItemPainters.h"
#include "ui/AssetManager.h"

QtMonitorTabWidget::~QtMonitorTabWidget() {
    if (endHook) {
        std::function<void()> hook = std::move(endHook);
        hook();
    }
}

void QtMonitorTabWidget::keyPressEvent(QKeyEvent* event) {
    if (adapter != nullptr) {
        adapter->getKeyEvent(translateQKeyEvent(event));
    }
    QWidget::keyPressEvent(event);
}

void QtMonitorTabWidget::keyReleaseEvent(QKeyEvent* event) {
    if (adapter != nullptr) {
        adapter->getKeyEvent(translateQKeyEvent(event));
    }
    QWidget::keyReleaseEvent(event);
}

QtMonitorTab::QtMonitorTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                           std::unique_ptr<ResourceDTO> resourceHandle, DesignClipboard& designClipboard,
                           UIGraphicsAccesoryBuilder* accessoryBuilder, MonitorItemFactory& factory)
    : assets(assetManager), controller(std::move(tabController)), resource(std::move(resourceHandle)),
      builder(accessoryBuilder), clipboard(&designClipboard) {
    root = new QtMonitorTabWidget();
    rootLayout = new QtVBoxLayoutNM(root);
    toolBarRow = new QWidget();
    toolBarRowLayout = new QtHBoxLayoutNM(toolBarRow);
    boardRow = new QWidget();
    boardRowLayout = new QtHBoxLayoutNM(boardRow);
    board = new DesignBoardFrame(*assets, static_cast<double>(assets->getmPx()));
    gridStep = std::make_unique<double>(1.0);
    graphics =
        std::make_unique<MonitorGraphics>(*board, gridStep.get(), *assets, *builder, factory, dashboardPainterMakers());

    move = std::make_unique<MonitorMoveEditorController>(*graphics, *clipboard, *builder);
    place = std::make_unique<PlaceEditorController>(*graphics);
    controllers = {{0, move.get()}, {1, place.get()}};

    std::shared_ptr<Monitor> monitor =
        resource ? std::dynamic_pointer_cast<Monitor>(resource->resource) : std::shared_ptr<Monitor>();
    if (!monitor) {
        // Only a monitor reaches this tab; an empty dashboard keeps the tab usable should anything else arrive.
        monitor = std::make_shared<Monitor>();
    }
    editor = std::make_unique<MonitorEditor>(monitor, controllers, *graphics, factory, *controller, *assets);
    adapter = std::make_unique<MonitorEditorAdapter>(editor.get());

    toolBar = std::make_unique<QtToolBar>();
    toolBarController = std::make_unique<MonitorToolBarController>(*adapter, *toolBar, *assets);

    MonitorToolBarController* bar = toolBarController.get();
    editor->addCallback([bar](const EditorState& state) { bar->editorStateUpdate(state); });
    root->adapter = adapter.get();

    rootLayout->addWidget(toolBarRow);
    rootLayout->addWidget(boardRow);
    toolBarRowLayout->addWidget(static_cast<QWidget*>(toolBar->getShowable()));
    boardRowLayout->addWidget(board);
    ostrel::log << ostrel::DEBUG << "This is a monitor tab " << std::endl;

    root->endHook = [this]() { tearDown(); };

    editor->setState({0, 0});
    editor->updateDesign(monitor, false);
}

QtMonitorTab::~QtMonitorTab() {
    ostrel::log << ostrel::DEBUG << "Destroying monitor tab" << std::endl;
    if (root) {
        root->endHook = nullptr;
        root->adapter = nullptr;
    }
    tearDown();
    // The tab area only hides a closed tab's widget; the board and the rows go with it.
    delete root.data();
}

void QtMonitorTab::tearDown() {
    if (root) {
        root->adapter = nullptr;
    }
    toolBarController.reset();
    toolBar.reset();
    adapter.reset();
    editor.reset();
    controllers.clear();
    place.reset();
    move.reset();
    graphics.reset();
}

void* QtMonitorTab::getShowable() {
    return static_cast<QWidget*>(root.data());
}
