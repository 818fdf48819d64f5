#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "waveviewer/WaveViewConfig.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtCheckWidget.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"

// The "Show/hide signals" window: an "All" switch, then one switch per signal lane. "Apply" hands back one entry per
// lane, in the order given, with its switch's state, and closes; the window's own close control reports nothing. It
// has no parent and deletes itself when closed.
class WaveViewConfigWindow : public QtConfigurationWindow {
    Q_OBJECT

public:
    WaveViewConfigWindow(AssetManager* assetManager, WaveViewConfigWindowDTO& dto);
    ~WaveViewConfigWindow() override;

    // Set by the opener; receives the result on "Apply".
    std::function<void(WaveViewConfigWindowDTO)> resultCallback;
    std::unique_ptr<QtConfigurationWidgetBase> allRow;
    std::unique_ptr<QtCheckWidget> allCheck;
    std::vector<std::unique_ptr<QtConfigurationWidgetBase>> rows;
    std::vector<std::unique_ptr<QtCheckWidget>> checks;
    WaveViewConfigWindowDTO dto;
    QWidget* listWidget;
    QtVBoxLayoutNM* listLayout;
    QScrollArea* scrollArea;

private:
    void createCheckList(WaveViewConfigWindowDTO& entries);
    std::unique_ptr<QtCheckWidget> createCheckWidget();
    std::unique_ptr<QtConfigurationWidgetBase> createConfigWidget(const std::string& title, QWidget* widget);
};
