#pragma once

#include <QWidget>

#include <memory>

#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "ui/widgets/IconButtonWidget.h"
#include "ui/widgets/TextButtonWidget.h"
#include "waveviewer/LaneControlEvents.h"

class QtHBoxLayoutNM;

namespace wave_viewer {

// The panel at the left edge of the time lane, lined up with the signal lanes' panels: a text button that the
// measurements fill with the time between the flags, and the measurement switch, whose release is the panel's one
// event. Which icon the switch shows, and whether the time shows, is the measurements' business.
//
// The widget is made without a parent; whoever places it in a layout becomes its owner. The panel owns its buttons.
class TimeLaneControl : public UIShowable, public Subject<TimeLaneControlEventsDTO> {
public:
    explicit TimeLaneControl(AssetManager* assetManager);
    ~TimeLaneControl() override;
    TimeLaneControl(const TimeLaneControl&) = delete;
    TimeLaneControl& operator=(const TimeLaneControl&) = delete;

    // The panel, as a QWidget*.
    void* getShowable() override;

    QWidget* widget;
    AssetManager* assetManager;
    QtHBoxLayoutNM* layout;
    std::unique_ptr<TextButtonWidget> deltaTimeButton;
    std::unique_ptr<IconButtonWidget> measurementButton;
};

} // namespace wave_viewer
