/*
 * Lays out the time lane's panel as a row, with the time text at the left and the switch pushed to
 * the right by a stretch, and turns a left release of the switch into an event for the panel's
 * subscribers. The constructor does all the wiring; after that the panel only passes the event on.
 */
#include "waveviewer/qt/lanes/TimeLaneControl.h"

#include "ui/widgets/WidgetAttributes.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

namespace wave_viewer {

TimeLaneControl::TimeLaneControl(AssetManager* manager)
    : widget(new QWidget()), assetManager(manager), layout(new QtHBoxLayoutNM(widget)) {
    const QString background = theme::colourText(manager, "wave_studio_background");
    const QString separator = theme::colourText(manager, "wave_studio_separator");
    widget->setObjectName("TimeLaneControl");
    // The rule names the object, so the border and background apply to the panel alone and are not
    // inherited by the buttons in it.
    widget->setStyleSheet("QWidget#TimeLaneControl{background: " + background + "; border-right: 1px solid " +
                          separator + ";}");
    const int mPx = manager->getmPx();
    layout->setContentsMargins(mPx, 0, mPx, 0);

    auto timeLook = std::make_unique<WidgetAttributes>();
    timeLook->foregroundColor = "wave_studio_text";
    timeLook->font = "title_small";
    timeLook->fieldColor = "wave_studio_background";
    timeLook->backgroundColor = "wave_studio_background";
    deltaTimeButton = std::make_unique<QtTextButtonWidget>("dt", std::move(timeLook), manager);

    // A second set of attributes is needed because the first was moved into the text button.
    auto switchLook = std::make_unique<WidgetAttributes>();
    switchLook->fieldColor = "wave_studio_background";
    switchLook->backgroundColor = "wave_studio_background";
    measurementButton = std::make_unique<QtIconButtonWidget>("flags_white", std::move(switchLook), manager);

    // The callback holds a raw pointer to the panel, which stays valid because the panel owns the
    // button and drops it in its destructor.
    measurementButton->SetLeftReleaseCallback(
        [this, pressed = TimeLaneControlEventsDTO()] { Subject<TimeLaneControlEventsDTO>::notify(pressed); });

    layout->addWidget(static_cast<QWidget*>(deltaTimeButton->getShowable()));
    layout->addStretch();
    layout->addWidget(static_cast<QWidget*>(measurementButton->getShowable()));
}

// The buttons go first (and with them their mouse filters); the widgets stay with the panel's Qt tree.
TimeLaneControl::~TimeLaneControl() {
    measurementButton.reset();
    deltaTimeButton.reset();
}

void* TimeLaneControl::getShowable() {
    return widget;
}

} // namespace wave_viewer
