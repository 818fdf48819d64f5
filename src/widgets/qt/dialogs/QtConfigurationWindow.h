#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "widgets/qt/dialogs/QtSecondaryWindow.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

class AssetManager;

// The frame of a settings dialog: a content area that the derived dialog fills, and below it an "Apply" button.
// Apply closes the dialog only when the dialog's apply function accepts what was entered (or when there is none);
// closing the window any other way runs no apply function.
class QtConfigurationWindow : public QtSecondaryWindow {
    Q_OBJECT

public:
    QtConfigurationWindow(const std::string& title, AssetManager* manager);
    ~QtConfigurationWindow() override;

    // Where the derived dialog puts its rows (through contentLayout).
    QPointer<QWidget> contentWidget;
    // Empty at first. Returns false to keep the dialog open; it shows its own messages then.
    std::function<bool()> applyFunction;
    AssetManager* manager;
    QVBoxLayout* contentLayout;
    std::unique_ptr<QtTextButtonWidget> applyButton;

private:
    void apply();
};
