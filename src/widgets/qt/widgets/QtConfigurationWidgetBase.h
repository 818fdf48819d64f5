#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// One row of a form: the title on the left, the caller's value widget, a button and a status icon, and a message
// line below them. Button, status icon and message start hidden; showing and hiding a part never changes its
// content. The attributes' width is the title column's width and must be above 0. The row widget is made without
// a parent and belongs to whatever widget takes it.
class QtConfigurationWidgetBase : public ConfigurationWidgetBase {
public:
    QtConfigurationWidgetBase(const std::string& title, std::unique_ptr<WidgetAttributes> attributes,
                              AssetManager* manager, QPointer<QWidget> hosted);
    // Takes the button and the status icon, and with them their mouse filters, along.
    ~QtConfigurationWidgetBase() override;

    // The look of a tab's listed rows: the title in the text colour and normal font, 25 wide, 4 high.
    static std::unique_ptr<WidgetAttributes> rowLook();

    // The row widget, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    // Replaces the button's press function.
    void bindButtonClick(const std::function<void()>& callback) override;
    void setButtonText(const std::string& text) override;
    void hideButton() override;
    void showButton() override;
    void enableButton() override;
    void disableButton() override;
    // Sets the text only; showMessage shows it.
    void setMessage(const std::string& message) override;
    void hideMessage() override;
    void showMessage() override;
    void setStatusIcon(const std::string& icon) override;
    void hideStatus() override;
    void showStatus() override;
    void setMessageColor(const std::string& colourName) override;

    // The button's height in mPx.
    double buttonHeight;
    std::unique_ptr<QtWidgetAttributes> attributes;
    AssetManager* manager;
    QPointer<QWidget> row;
    QPointer<QWidget> hosted;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> messageLabel;
    std::unique_ptr<QtTextButtonWidget> button;
    std::unique_ptr<QtIconButtonWidget> statusIcon;
};
