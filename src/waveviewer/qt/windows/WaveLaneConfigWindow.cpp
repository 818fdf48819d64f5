/*
 * Fills a configuration window with one row, a colour selector preset to the signal's current
 * colour, and hands the chosen colour's name to resultCallback when the result is applied. The
 * selector and `colors` are filled from the same list, so an index in one is valid in the other.
 * `current` is read only during construction.
 */
#include "waveviewer/qt/windows/WaveLaneConfigWindow.h"

#include "ui/widgets/WidgetAttributes.h"
#include "waveviewer/LaneTexts.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/layout/QtCenteredWidget.h"

WaveLaneConfigWindow::WaveLaneConfigWindow(AssetManager* assetManager, const std::string& signalName,
                                           WaveLaneConfigWindowResult& current)
    : QtConfigurationWindow(signalName + " configuration", assetManager) {
    auto selectorLook = std::make_unique<WidgetAttributes>();
    selectorLook->foregroundColor = "text";
    selector = std::make_unique<QtColorSelectorWidget>(std::move(selectorLook), assetManager);
    colors = wave_viewer::waveColorNames();
    selector->setColors(colors);

    auto rowLook = std::make_unique<WidgetAttributes>();
    rowLook->foregroundColor = "text";
    rowLook->width = 15.0f;
    rowLook->paddingRight = 2.0f;
    colorRow = std::make_unique<QtConfigurationWidgetBase>("Signal color", std::move(rowLook), assetManager,
                                                           static_cast<QWidget*>(selector->getShowable()));

    // Has to follow setColors, which empties the box and leaves its first entry selected.
    selector->comboBox->setCurrentIndex(static_cast<int>(wave_viewer::waveColorIndex(current.colorName)));
    selector->updateSelectorStyle();

    contentLayout->addWidget(new QtCenteredWidget(static_cast<QWidget*>(colorRow->getShowable())));
    setStyleSheet("background: " + wave_viewer::theme::colourText(assetManager, "background") + ";");
    const int mPx = assetManager->getmPx();
    setFixedSize(42 * mPx, 20 * mPx);
    // Closing the window deletes it, so it must be created with new, and a holder needs a pointer
    // that notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    // Without a valid selection (index -1) the first colour is reported, which needs `colors` to
    // be non-empty. Returns true whether or not a callback is set.
    applyFunction = [this] {
        const int index = selector->comboBox ? selector->comboBox->currentIndex() : -1;
        const std::string name = index >= 0 && static_cast<std::size_t>(index) < colors.size()
                                     ? colors[static_cast<std::size_t>(index)]
                                     : colors.front();
        if (resultCallback) {
            resultCallback(WaveLaneConfigWindowResult{name});
        }
        return true;
    };
}

WaveLaneConfigWindow::~WaveLaneConfigWindow() {
    colors.clear();
    // Dropped before the row and the selector, so nothing that happens while they are torn down
    // can report a result through it.
    resultCallback = nullptr;
    colorRow.reset();
    selector.reset();
}
