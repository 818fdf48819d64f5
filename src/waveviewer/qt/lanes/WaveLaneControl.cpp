/*
 * Builds the widget tree of a signal lane's panel in the constructor and wires its gestures to the
 * events that subscribers receive. Colours, fonts and the size unit mPx are read from the asset
 * manager once, during construction, and baked into the style sheets. Button releases arrive
 * through callbacks that end with the buttons, which this object owns; the panel and the drag bar
 * belong to Qt and can outlive it, so their callbacks test a lifetime token before they notify
 * anyone.
 */
#include "waveviewer/qt/lanes/WaveLaneControl.h"

#include <type_traits>

#include "ui/widgets/WidgetAttributes.h"
#include "waveviewer/LaneTexts.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace wave_viewer {

namespace {

// Returns a new object on each call, because each button takes ownership of the look it is given.
std::unique_ptr<WidgetAttributes> transparentLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->fieldColor = "transparent";
    look->backgroundColor = "transparent";
    return look;
}

} // namespace

WaveLaneControl::WaveLaneControl(AssetManager* manager) : panel(new QtDraggableWidget()), assetManager(manager) {
    panelLayout = new QtVBoxLayoutNM(panel);
    // Has no parent yet; adding it to panelLayout further down places it under the panel.
    buttonRow = new QWidget();
    buttonRowLayout = new QtHBoxLayoutNM(buttonRow);
    dragBar = new QtDragBar(panel);

    const QString background = theme::colourText(manager, "wave_studio_control_background");
    const QString separator = theme::colourText(manager, "wave_studio_separator");
    const QString text = theme::colourText(manager, "wave_studio_text");
    const QFont titleFont = theme::font(manager, "title_small");
    const QFont valueFont = theme::font(manager, "normal");
    const int mPx = manager->getmPx();

    // The object name lets the style sheet's selector match the panel alone. A plain QWidget rule
    // would cascade to the child widgets and give them the separator border too.
    panel->setObjectName("WaveLaneControl");
    panel->setStyleSheet("QWidget#WaveLaneControl{background: " + background + "; border-right: 1px solid " +
                         separator + ";}");
    // Half an mPx is cut to whole pixels, so an mPx of 5 gives 2. The bottom margin is 0 so that
    // the drag bar reaches the panel's lower edge.
    panelLayout->setContentsMargins(mPx, static_cast<int>(0.5 * mPx), mPx, 0);
    buttonRow->setStyleSheet("QWidget{background: " + background + ";}");
    dragBar->setStyleSheet("QWidget{background: " + background + ";}");

    const QString labelStyle = "background:" + background + "; color:" + text +
                               "; border-radius :" + QString::fromStdString(styleNumber(0.5 * mPx)) + "px;";
    const auto makeLabel = [&](const QFont& font) {
        auto* label = new QtPlainLabel(panel);
        label->setFont(font);
        label->setAlignment(Qt::AlignLeft);
        label->setStyleSheet(labelStyle);
        return label;
    };
    nameLabel = makeLabel(titleFont);
    y0Label = makeLabel(valueFont);
    y1Label = makeLabel(valueFont);
    deltaYLabel = makeLabel(valueFont);

    fitButton = std::make_unique<QtIconButtonWidget>("wave_lane_fit", transparentLook(), manager);
    configButton = std::make_unique<QtIconButtonWidget>("wave_lane_cfg", transparentLook(), manager);
    dragBar->setFixedHeight(mPx);

    // Both callbacks hold a bare `this` without a liveness test, which relies on the destructor
    // resetting the buttons.
    fitButton->SetLeftReleaseCallback([this] { Subject<WaveLaneControlFitYEvent>::notify({}); });
    configButton->SetLeftReleaseCallback([this] { Subject<WaveLaneControlConfigEvent>::notify({}); });
    const std::weak_ptr<void> alive = lifetime.watch();
    dragBar->dragCallback = [this, alive](int dy) {
        if (!alive.expired()) {
            Subject<WaveLaneControlResizeEvent>::notify({dy});
        }
    };
    // Each of the panel's four gestures is published as the matching panel event, while this object lives.
    const auto relay = [this, alive]<typename From, typename To>(std::type_identity<From>, std::type_identity<To>) {
        // The panel has a separate Subject base for each event type, so the qualified name picks
        // the one to subscribe to. The type_identity arguments carry no data; they let From and To
        // be deduced, as a lambda's template parameters cannot be written plainly at the call.
        panel->Subject<From>::addCallback([this, alive](const From&) {
            if (!alive.expired()) {
                Subject<To>::notify({});
            }
        });
    };
    // The gesture's own content is dropped: subscribers get a default-built event that tells only
    // that it happened.
    relay(std::type_identity<QtDraggableWidgetPressEvent>(), std::type_identity<WaveLaneControlPressEvent>());
    relay(std::type_identity<QtDraggableWidgetRightPressEvent>(), std::type_identity<WaveLaneControlRightPressEvent>());
    relay(std::type_identity<QtDraggableWidgetReleaseEvent>(), std::type_identity<WaveLaneControlReleaseEvent>());
    relay(std::type_identity<QtDraggableWidgetMoveEvent>(), std::type_identity<WaveLaneControlDragEvent>());

    // The stretch between the two buttons pushes them to opposite ends of the row.
    buttonRowLayout->addWidget(static_cast<QWidget*>(configButton->getShowable()));
    buttonRowLayout->addStretch();
    buttonRowLayout->addWidget(static_cast<QWidget*>(fitButton->getShowable()));

    panelLayout->addWidget(nameLabel);
    panelLayout->addWidget(y0Label);
    panelLayout->addWidget(y1Label);
    panelLayout->addWidget(deltaYLabel);
    // Takes up the spare height, which keeps the labels at the top and the buttons and drag bar at
    // the bottom as the lane grows.
    panelLayout->addStretch();
    panelLayout->addWidget(buttonRow);
    panelLayout->addWidget(dragBar);

    // Sample values only; the labels are hidden right after, so whoever shows one has to write the
    // real value first.
    setValueQLabel("y0", "1230.1", y0Label);
    setValueQLabel("y1", "1231.1", y1Label);
    setValueQLabel("Δy", "1232.1", deltaYLabel);
    y0Label->hide();
    y1Label->hide();
    deltaYLabel->hide();
}

// The buttons go first (and with them their mouse filters); the widgets stay with the panel's Qt tree.
WaveLaneControl::~WaveLaneControl() {
    configButton.reset();
    fitButton.reset();
}

void* WaveLaneControl::getShowable() {
    // Converts to QWidget* before the pointer becomes void*, because callers cast it back to
    // QWidget*. The panel class has several bases, so the address of its QWidget part need not
    // equal that of the whole object.
    return static_cast<QWidget*>(panel);
}

void WaveLaneControl::setValueQLabel(const std::string& name, const std::string& valueText, QLabel* label) {
    if (label != nullptr) {
        label->setText(QString::fromStdString(measurementText(name, valueText)));
    }
}

} // namespace wave_viewer
