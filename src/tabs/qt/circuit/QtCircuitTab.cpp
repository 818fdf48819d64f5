#include "tabs/qt/circuit/QtCircuitTab.h"

#include <QLayout>

#include <utility>

#include "core/Logger.h"
#include "model/factories/CircuitItemFactory.h"
#include "tabs/qt/SpecReadingNote.h"
#include "ui/AssetManager.h"

QtCircuitTab::QtCircuitTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* assetManager,
                           std::unique_ptr<ResourceDTO> resourceHandle, DesignClipboard& designClipboard,
                           UIGraphicsAccesoryBuilder* accessoryBuilder, CircuitItemFactory& factory)
    : QtDesignTab(std::move(tabController), assetManager, std::move(resourceHandle), designClipboard,
                  accessoryBuilder) {
    tileColumn = std::make_unique<TileColumn>(*assets);
    graphics = std::make_unique<CircuitGraphics>(*board, gridStep.get(), *assets, *builder, factory);

    move = std::make_unique<MoveEditorController>(*graphics, *clipboard, *builder);
    place = std::make_unique<PlaceEditorController>(*graphics);
    wire = std::make_unique<WireEditorController>(*graphics);
    verify = std::make_unique<VerifyEditorController>(*graphics, *tileColumn);
    manualZoom = std::make_unique<ManualZoomEditorController>(*graphics);
    zoomFit = std::make_unique<ZoomFitEditorController>(*graphics);
    controllers = {{0, move.get()},    {4, place.get()}, {2, manualZoom.get()},
                   {3, zoomFit.get()}, {1, wire.get()},  {6, verify.get()}};

    std::shared_ptr<Circuit> circuit = openedDocument();
    editor = std::make_unique<CircuitEditor>(circuit, controllers, *graphics, factory, *controller, *assets);
    adapter = std::make_unique<CircuitEditorAdapter>(editor.get());

    library = std::make_unique<CircuitLibrary>(*adapter, *assets, factory.getCatalogue());
    toolBarController = std::make_unique<CircuitToolBarController>(*adapter, *toolBar, *assets, *library);

    zoomFit->setAdapter(adapter.get());
    manualZoom->setAdapter(adapter.get());
    verify->setAdapter(adapter.get());
    verify->setEditor(editor.get());

    connectStack();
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

    // The items of a circuit are made from the project's spec (a sheet's pins from its circuit, a block's from its
    // source): the board waits for it, and the window does not.
    readingNote = spec_reading_note::make(*assets);
    rootLayout->addWidget(readingNote);
    toolBarRow->hide();
    boardRow->hide();
    heldKeys = std::move(root->keyHandler);
    root->keyHandler = nullptr;
    controller->requestProjectSpec(editor->projectPath(), *assets,
                                   [this, alive = alive.watch(), circuit](std::shared_ptr<const ProjectSpec> spec) {
                                       if (!alive.expired()) {
                                           showCircuit(circuit, *spec);
                                       }
                                   });
}

void QtCircuitTab::showCircuit(const std::shared_ptr<Circuit>& circuit, const ProjectSpec& spec) {
    if (!editor || !root) {
        return;
    }
    editor->useProjectSpec(spec);
    delete readingNote.data();
    root->keyHandler = std::move(heldKeys);
    toolBarRow->show();
    boardRow->show();
    editor->updateDesign(circuit, false);
    // Drawn before it is shown (a tab that takes another's place once drawn): fitted as it is shown, before its first
    // frame; and, as every tab, a moment later. Guarded: a tab closed within the delay is never reached.
    fitWhenShown = !root->isVisible();
    assets->executeAfter(100, alive, [this]() { fitOnceRead(); });
    if (onDrawn) {
        // Moved out first: what it runs may show this tab, or let it go.
        const std::function<void()> drawn = std::move(onDrawn);
        onDrawn = nullptr;
        drawn();
    }
}

void QtCircuitTab::whenDrawn(std::function<void()> drawn) {
    if (!isReadingSpec()) {
        drawn();
        return;
    }
    onDrawn = std::move(drawn);
}

void QtCircuitTab::fitNow() {
    // The tab area lays its new tab out on the event loop's next turn; laid out now, the board has its size before
    // its first frame.
    if (QLayout* layout = root->window()->layout()) {
        layout->activate();
    }
    fitOnceRead();
}

void QtCircuitTab::fitOnceRead() {
    if (!editor) {
        return;
    }
    if (graphics->getBlockReadings().readsAny()) {
        graphics->whenNextSourceRead([this, alive = alive.watch()] {
            if (!alive.expired()) {
                fitOnceRead();
            }
        });
        return;
    }
    editor->setState({3, 0});
}

bool QtCircuitTab::isReadingSpec() const {
    return !readingNote.isNull();
}

QtCircuitTab::~QtCircuitTab() {
    ostrel::log << ostrel::DEBUG << "Destroying circuit tab" << std::endl;
    closeTab();
}

void QtCircuitTab::releaseToolBarExtras() {
    library.reset();
}

void QtCircuitTab::releaseExtraModes() {
    zoomFit.reset();
    manualZoom.reset();
    verify.reset();
    wire.reset();
}

void QtCircuitTab::loaded() {
    ResourceTab::loaded();
    if (!editor || isReadingSpec()) {
        return; // the board is drawn from the spec being read
    }
    if (fitWhenShown) {
        fitWhenShown = false;
        fitNow();
    }
    // Other circuits may have changed since: the spec is read again in the background, as on opening.
    controller->requestProjectSpec(editor->projectPath(), *assets,
                                   [this, alive = alive.watch()](std::shared_ptr<const ProjectSpec> spec) {
                                       if (!alive.expired() && editor) {
                                           editor->useProjectSpec(*spec);
                                       }
                                   });
}

void QtCircuitTab::onResize() {
    if (!boardRow || !tileColumn || !tileColumn->container) {
        return;
    }
    const int mPx = assets->getmPx();
    tileColumn->container->move(boardRow->width() - 41 * mPx, 0);
}
