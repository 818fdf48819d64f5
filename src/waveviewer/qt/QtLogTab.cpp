/*
 * Builds the tab that shows a log as a column of waves. The constructor prepares a factory with
 * the log and drawing settings, lets it set up the axes, makes a viewer on its time axis and adds
 * one lane for each signal the factory can turn into a wave. Fitting is left to `loaded`.
 */
#include "waveviewer/qt/QtLogTab.h"

#include "core/Logger.h"
#include "model/resources/Log.h"
#include "waveviewer/Canvas.h"

QtLogTab::QtLogTab(std::unique_ptr<ResourceTabControllerBase> tabController, AssetManager* manager,
                   std::unique_ptr<ResourceDTO> dto, UIGraphicsAccesoryBuilder* builder)
    : assetManager(manager), controller(std::move(tabController)), resource(std::move(dto)), accessoryBuilder(builder),
      palette({"wave_studio_red", "wave_studio_blue", "wave_studio_green", "wave_studio_orange", "wave_studio_purple",
               "wave_studio_yellow", "wave_studio_white"}) {
    // Null without a resource or when it is not a Log; the signal loop is then skipped and the
    // viewer gets no lanes.
    Log* log = resource ? dynamic_cast<Log*>(resource->resource.get()) : nullptr;
    factory = std::make_unique<QtWaveViewerFactory>();
    factory->pointsPerScreen = 30000.0;
    factory->margin = 1.1;
    factory->chunkDivisor = 3.0;
    factory->levelFactor = 3.0;
    factory->assetManager = manager;
    factory->log = log;
    factory->uiBuilder = builder;
    factory->canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    factory->setUpAxes();
    viewer = std::make_unique<QtWaveViewer>(manager, factory->xAxis, builder);
    viewer->fitsDataExactly = true;

    if (log != nullptr) {
        for (std::size_t i = 0; i < log->signals.size(); ++i) {
            // The wave views the log's columns, which the tab keeps alive.
            auto wave = factory->createWave(log->signals[i]);
            // A signal that cannot be shown has been reported by the factory; the others still show.
            if (!wave) {
                continue;
            }
            // The colour follows the signal's index, so a skipped signal still uses up its own: if
            // signal 1 fails, signal 2 stays green, and signal 7 starts again at red.
            viewer->addWave(wave, palette[i % palette.size()]);
        }
        ostrel::log << ostrel::DEBUG << "This is a log tab for " << log->path.getUrl() << std::endl;
        ostrel::log << ostrel::DEBUG << "This is a log tab for " << log->path.getName() << std::endl;
    }
    view = static_cast<QWidget*>(viewer->getShowable());
}

QtLogTab::~QtLogTab() {
    if (resource && resource->resource) {
        ostrel::log << ostrel::DEBUG << "Destroying log tab for " << resource->resource->path.getUrl() << std::endl;
    }
    palette.clear();
    // The waves read the log's columns, so viewer and factory go before the resource that holds
    // the log.
    viewer.reset();
    factory.reset();
    view = nullptr;
    resource.reset();
    controller.reset();
}

void* QtLogTab::getShowable() {
    return view.data();
}

void QtLogTab::loaded() {
    if (viewer) {
        viewer->fitWhenSized();
    }
}
