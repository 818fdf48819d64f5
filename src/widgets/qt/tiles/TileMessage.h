#pragma once

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/IconButtonWidget.h"

class AssetManager;

// A closable notice: a small rounded tile with a type icon, an optional title, a wrapped text and a close control.
// The type changes only the icon; no tile closes by itself.
class TileMessage : public QWidget {
    Q_OBJECT

public:
    // Any value but Ok and Warning shows the error icon.
    enum MessageType : int { Ok = 0, Warning = 1, Error = 2 };

    TileMessage(AssetManager& manager, MessageType type, const std::string& title, const std::string& text);
    ~TileMessage() override;

    // The icon name a type shows.
    static std::string iconOf(MessageType type);

    QPointer<QVBoxLayout> layout;
    std::unique_ptr<IconButtonWidget> typeIcon;
    std::unique_ptr<IconButtonWidget> closeButton;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> textLabel;
    // Run when the close control is pressed; empty until the column assigns it.
    std::function<void()> closeCallback;
};
