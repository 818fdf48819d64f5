#pragma once

#include <memory>

#include "widgets/qt/dialogs/QtSecondaryWindow.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

class AssetManager;

// The About window: product name, logo, version and a credit line, with "Close". It deletes itself when closed.
class QtAboutWindow : public QtSecondaryWindow {
    Q_OBJECT

public:
    static constexpr const char* kVersion = "0.1";
    static constexpr const char* kCredit = "For hardware-in-the-loop simulation";

    explicit QtAboutWindow(AssetManager* manager);
    ~QtAboutWindow() override;

    std::unique_ptr<QtTextButtonWidget> productName;
    std::unique_ptr<QtIconButtonWidget> logo;
    std::unique_ptr<QtTextButtonWidget> version;
    std::unique_ptr<QtTextButtonWidget> credit;
    std::unique_ptr<QtTextButtonWidget> closeButton;
};
