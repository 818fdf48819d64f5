#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "model/resources/ResourceDTO.h"
#include "ui/AssetManager.h"
#include "ui/ResourceTab.h"
#include "ui/ResourceTabControllerBase.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"

// The read-only tab of a recorded log: a wave viewer with one coloured lane per signal, in the log's order, on one
// time axis. Each showing brings the view back to the whole log.
class QtLogTab : public ResourceTab {
public:
    QtLogTab(std::unique_ptr<ResourceTabControllerBase> controller, AssetManager* assetManager,
             std::unique_ptr<ResourceDTO> resource, UIGraphicsAccesoryBuilder* builder);
    ~QtLogTab() override;
    QtLogTab(const QtLogTab&) = delete;
    QtLogTab& operator=(const QtLogTab&) = delete;

    // The viewer's widget, as a QWidget*; null once it has gone.
    void* getShowable() override;
    // Fits the whole log, as soon as the viewer has its size.
    void loaded() override;

    AssetManager* assetManager;
    std::unique_ptr<ResourceTabControllerBase> controller;
    std::unique_ptr<ResourceDTO> resource;
    UIGraphicsAccesoryBuilder* accessoryBuilder;
    QPointer<QWidget> view;
    std::unique_ptr<QtWaveViewerFactory> factory;
    std::unique_ptr<QtWaveViewer> viewer;
    std::vector<std::string> palette;
};
