#include "tabs/qt/circuit/QtCircuitTab.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include <utility>

#include "core/Logger.h"
#include "editor/qt/KeyTranslation.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/Circuit.h"
#include "ui/AssetManager.h"

QtCircuitTabWidget::~QtCircuitTabWidget() {
    if (endHook) {
        std::function<void()> hook = std::move(endHook);
        hook();
    }
}

void QtCircuitTabWidget::keyPressEvent(QKeyEvent* event) {
    if (adapter != nullptr) {
        adapter->getKeyEvent(translateQKeyEvent(event));
    }
    QWidget::keyPressEvent(event);
}

void QtCircuitTabWidget::keyReleaseEvent(QKeyEvent* event) {
    if (adapter != nullptr) {
        adapter->getKeyEvent(translateQKeyEvent(event));
    }
    QWidget::keyReleaseEvent(event);
}

void QtCircuitTabWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizeHook) {
        resizeHook();
    }
}

QtCircuitTab::QtCircuitTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                           std::unique_ptr<ResourceDTO> resourceHandle, DesignClipboard& designClipboard,
                           UIGraphicsAccesoryBuilder* accessoryBuilder, CircuitItemFactory& factory)
    : assets(assetManager), controller(std::move(tabController)), resource(std::move(resourceHandle)),
      builder(accessoryBuilder), clipboard(&designClipboard) {
    root = new QtCircuitTabWidget();
    rootLayout = new QtVBoxLayoutNM(root);
    tileColumn = std::make_unique<TileColumn>(*assets);
    toolBarRow = new QWidget();
    toolBarRowLayout = new QtHBoxLayoutNM(toolBarRow);
    boardRow = new QWidget();
    boardRowLayout = new QtHBoxLayoutNM(boardRow);
    board = new DesignBoardCanvas(*assets, static_cast<double>(assets->getmPx()));
    gridStep = std::make_unique<double>(1.0);
    graphics = std::make_unique<CircuitGraphics>(*board, gridStep.get(), *assets, *builder, factory);

    move = std::make_unique<MoveEditorController>(*graphics, *clipboard, *builder);
    place = std::make_unique<PlaceEditorController>(*graphics);
    wire = std::make_unique<WireEditorController>(*graphics);
    verify = std::make_unique<VerifyEditorController>(*graphics, *tileColumn);
    manualZoom = std::make_unique<ManualZoomEditorController>(*graphics);
    zoomFit = std::make_unique<ZoomFitEditorController>(*graphics);
    controllers = {{0, move.get()},    {4, place.get()}, {2, manualZoom.get()},
                   {3, zoomFit.get()}, {1, wire.get()},  {6, verify.get()}};

    std::shared_ptr<Circuit> circuit =
        resource ? std::dynamic_pointer_cast<Circuit>(resource->resource) : std::shared_ptr<Circuit>();
    if (!circuit) {
        // Only a circuit reaches this tab; an empty sheet keeps the tab usable should anything else arrive.
        circuit = std::make_shared<Circuit>();
    }
    editor = std::make_unique<CircuitEditor>(circuit, controllers, *graphics, factory, *controller, *assets);
    adapter = std::make_unique<CircuitEditorAdapter>(editor.get());

    toolBar = std::make_unique<QtToolBar>();
    library = std::make_unique<CircuitLibrary>(*adapter, *assets, factory.getCatalogue());
    toolBarController = std::make_unique<CircuitToolBarController>(*adapter, *toolBar, *assets, *library);

    zoomFit->setAdapter(adapter.get());
    manualZoom->setAdapter(adapter.get());
    verify->setAdapter(adapter.get());
    verify->setEditor(editor.get());

    CircuitToolBarController* bar = toolBarController.get();
    editor->addCallback([bar](const EditorState& state) { bar->editorStateUpdate(state); });
    root->adapter = adapter.get();

    rootLayout->addWidget(toolBarRow);
    rootLayout->addWidget(boardRow);
    toolBarRowLayout->addWidget(static_cast<QWidget*>(toolBar->getShowable()));
    boardRowLayout->addWidget(board);
    ostrel::log << ostrel::DEBUG << "This is a circuit tab " << std::endl;

    if (auto* panel = static_cast<QWidget*>(library->getShowable())) {
        panel->setParent(boardRow);
        panel->move(0, 0);
        panel->hide();
    }
    if (auto* tiles = static_cast<QWidget*>(tileColumn->getShowable())) {
        tiles->setParent(boardRow);
        tiles->raise();
        tiles->show();
    }
    root->resizeHook = [this]() { onResize(); };
    root->endHook = [this]() { tearDown(); };

    editor->updateDesign(circuit, false);
    // Guarded: a tab closed within the delay is never reached.
    assets->executeAfter(100, alive, [this]() {
        if (editor) {
            editor->setState({3, 0});
        }
    });
}

QtCircuitTab::~QtCircuitTab() {
    ostrel::log << ostrel::DEBUG << "Destroying circuit tab" << std::endl;
    if (root) {
        root->endHook = nullptr;
        root->resizeHook = nullptr;
        root->adapter = nullptr;
    }
    tearDown();
    // The tab area only hides a closed tab's widget; the board and the rows go with it.
    delete root.data();
}

void QtCircuitTab::tearDown() {
    if (root) {
        root->adapter = nullptr;
        root->resizeHook = nullptr;
    }
    toolBarController.reset();
    library.reset();
    toolBar.reset();
    adapter.reset();
    editor.reset();
    controllers.clear();
    zoomFit.reset();
    manualZoom.reset();
    verify.reset();
    wire.reset();
    place.reset();
    move.reset();
    graphics.reset();
}

void* QtCircuitTab::getShowable() {
    return static_cast<QWidget*>(root.data());
}

void QtCircuitTab::loaded() {
    if (editor) {
        editor->getProjectSpec();
    }
}

void QtCircuitTab::onResize() {
    if (!boardRow || !tileColumn || !tileColumn->container) {
        return;
    }
    const int mPx = assets->getmPx();
    tileColumn->container->move(boardRow->width() - 41 * mPx, 0);
}
