#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>
#include <string>

#include "core/LifetimeGuard.h"
#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "ui/widgets/IconButtonWidget.h"
#include "waveviewer/LaneControlEvents.h"
#include "waveviewer/qt/drag/QtDragBar.h"
#include "waveviewer/qt/drag/QtDraggableWidget.h"

class QtVBoxLayoutNM;
class QtHBoxLayoutNM;

namespace wave_viewer {

// The panel at the left edge of a signal lane: the signal's name, the values at the measurement flags and their
// difference (hidden until measurements show them), a configuration and a fit button, and a height handle along the
// bottom. The whole panel is a grab handle for reordering the lanes; presses on the buttons and the handle stay with
// them. The panel decides nothing: each gesture becomes one of its seven events.
//
// The panel widget is made without a parent; whoever places it in a layout becomes its owner. The panel owns its two
// buttons; every widget belongs to the Qt tree under `panel`.
class WaveLaneControl : public UIShowable, public WaveLaneControlEventSubject {
public:
    explicit WaveLaneControl(AssetManager* assetManager);
    ~WaveLaneControl() override;
    WaveLaneControl(const WaveLaneControl&) = delete;
    WaveLaneControl& operator=(const WaveLaneControl&) = delete;

    // The panel, as a QWidget*.
    void* getShowable() override;

    // Writes "name:  value" into the label, the value read from valueText with 4 decimals; clears the label when
    // valueText does not start with a number. Uses nothing of the panel.
    static void setValueQLabel(const std::string& name, const std::string& valueText, QLabel* label);

    QtDraggableWidget* panel;
    AssetManager* assetManager;
    QtVBoxLayoutNM* panelLayout;
    QWidget* buttonRow;
    QtHBoxLayoutNM* buttonRowLayout;
    QtDragBar* dragBar;
    // Written by whoever fills the lane.
    QLabel* nameLabel;
    // Written, shown and hidden by the measurements.
    QLabel* y0Label;
    QLabel* y1Label;
    QLabel* deltaYLabel;
    std::unique_ptr<IconButtonWidget> fitButton;
    std::unique_ptr<IconButtonWidget> configButton;

private:
    // The panel widget may outlive this object (its Qt owner holds it): what it reports then goes nowhere.
    LifetimeGuard lifetime;
};

} // namespace wave_viewer
