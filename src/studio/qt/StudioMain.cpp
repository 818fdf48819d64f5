#include "studio/qt/StudioMain.h"

#include <chrono>
#include <memory>
#include <utility>

#include "app/StartUpController.h"
#include "core/Logger.h"
#include "core/system/BrokenPipes.h"
#include "core/system/FinishingThreads.h"
#include "device/discovery/DeviceDiscoveryController.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "ui/UIController.h"
#include "widgets/theme/AssetsLoader.h"

int runStudio(int argc, char** argv, const std::function<void(Builder&, QtUIBuilder&)>& started) {
    // First of all: the build client's connections may be closed under it by a service that goes away.
    ignoreBrokenPipes();
    ostrel::log.setThreshold(ostrel::PEEK);
    ostrel::log << ostrel::INFO << "Application started." << std::endl;

    AssetsLoader loader("light");
    auto ui = std::make_unique<QtUIBuilder>(argc, argv, loader);
    QtUIBuilder& toolkit = *ui;
    auto builder = std::make_unique<Builder>(std::move(ui));

    builder->getStartUpController().run();

    DeviceDiscoveryController& discovery = builder->getDeviceDiscoveryController();
    discovery.period = 1.0;
    discovery.periodicDiscovery();

    if (started) {
        started(*builder, toolkit);
    }
    builder->getUIController()->start();

    builder.reset();
    return 0;
}

void endStudio(int code) {
    // A thread left reading a disk that stalls would hold the end for as long as the disk does.
    finishing_threads::exitWithin(code, std::chrono::milliseconds(500));
}
