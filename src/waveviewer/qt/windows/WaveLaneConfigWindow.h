#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "waveviewer/LaneControlEvents.h"
#include "waveviewer/qt/windows/QtColorSelectorWidget.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"

// The small window in which the user picks the colour of a signal lane: one row, "Signal color", with a drop-down
// of the wave colours. "Apply" hands the chosen colour to the opener and closes the window; the window's own close
// control reports nothing. It has no parent and deletes itself when closed.
class WaveLaneConfigWindow : public QtConfigurationWindow {
    Q_OBJECT

public:
    // `current` names the colour selected at first (the first wave colour when it is not one of them).
    WaveLaneConfigWindow(AssetManager* assetManager, const std::string& signalName,
                         WaveLaneConfigWindowResult& current);
    ~WaveLaneConfigWindow() override;

    std::unique_ptr<QtColorSelectorWidget> selector;
    std::unique_ptr<QtConfigurationWidgetBase> colorRow;
    // Set by the opener; receives the chosen colour on "Apply".
    std::function<void(WaveLaneConfigWindowResult)> resultCallback;
    std::vector<std::string> colors;
};
