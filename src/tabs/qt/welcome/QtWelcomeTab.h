#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <memory>

#include "ui/tabs/WelcomeTab.h"
#include "ui/tabs/WelcomeTabControllerBase.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

class AssetManager;

// The welcome page: "Welcome", "Get started", the "Create" and "Import" buttons and the large logo. It holds no
// logic; the two buttons call its controller.
class QtWelcomeTab : public WelcomeTab {
public:
    QtWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> controller, AssetManager* manager);
    // The kit widgets go before the controller; the page stays with the scroll area's parent.
    ~QtWelcomeTab() override;

    QtWelcomeTab(const QtWelcomeTab&) = delete;
    QtWelcomeTab& operator=(const QtWelcomeTab&) = delete;

    // The scroll area, as a QWidget*.
    void* getShowable() override;

    std::unique_ptr<WelcomeTabControllerBase> controller;
    AssetManager* manager;
    QPointer<QWidget> page;
    QPointer<QScrollArea> scrollArea;
    std::unique_ptr<QtIconButtonWidget> logo;
    std::unique_ptr<QtTextButtonWidget> createButton;
    std::unique_ptr<QtTextButtonWidget> importButton;
    std::unique_ptr<QtTextButtonWidget> title;
    std::unique_ptr<QtTextButtonWidget> subtitle;
};
