/*
 * Builds one notice tile and forwards presses of its close control to closeCallback. The tile
 * never removes itself: the column sets the callback, and that callback takes the tile off the
 * layout and deletes it later. The title and text sit in the layout, while the two icons are
 * placed by hand, which works because the tile's size is fixed here.
 */
#include "widgets/qt/tiles/TileMessage.h"

#include <utility>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/assets/QtThemeLookup.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::unique_ptr<WidgetAttributes> iconAttributes() {
    auto attributes = std::make_unique<WidgetAttributes>();
    attributes->backgroundColor = "transparent";
    attributes->paddingRight = 0.5f;
    return attributes;
}

QWidget* widgetOf(IconButtonWidget& button) {
    return static_cast<QWidget*>(button.getShowable());
}

} // namespace

std::string TileMessage::iconOf(MessageType type) {
    // The switch runs on the plain number, so a value outside the enum also reaches the default
    // icon.
    switch (static_cast<int>(type)) {
    case Ok:
        return "ok";
    case Warning:
        return "warning";
    default:
        return "nok";
    }
}

TileMessage::TileMessage(AssetManager& manager, MessageType type, const std::string& title, const std::string& text)
    : QWidget(nullptr) {
    const int mPx = manager.getmPx();
    layout = new QVBoxLayout(this);

    typeIcon = std::make_unique<QtIconButtonWidget>(iconOf(type), iconAttributes(), &manager);
    closeButton = std::make_unique<QtIconButtonWidget>("close_sign", iconAttributes(), &manager);
    closeButton->SetLeftPressCallback([this] {
        if (closeCallback) {
            // From a copy, and nothing of the tile is touched afterwards: the callback closes it.
            const std::function<void()> close = closeCallback;
            close();
        }
    });

    const std::string textColour = themeColourText(manager, "text");
    const std::string tileColour = themeColourText(manager, "tile_background");
    const QString labelSheet = QString::fromStdString("background-color: transparent; color: " + textColour + ";");

    titleLabel = new QtPlainLabel(QString::fromStdString(title), this);
    titleLabel->setStyleSheet(labelSheet);
    titleLabel->setFont(themeFont(manager, "title_small"));

    textLabel = new QtPlainLabel(QString::fromStdString(text), this);
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(labelSheet);
    textLabel->setFont(themeFont(manager, "text"));

    QWidget* icon = widgetOf(*typeIcon);
    QWidget* close = widgetOf(*closeButton);
    // Giving a widget a new parent hides it, hence the show calls at the end.
    icon->setParent(this);
    close->setParent(this);

    layout->setContentsMargins(5 * mPx, 2 * mPx, 4 * mPx, 2 * mPx);
    if (title.empty()) {
        titleLabel->hide();
    } else {
        layout->addWidget(titleLabel);
    }
    layout->addWidget(textLabel);

    setObjectName("TileMessage");
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The object name in the selector keeps the tile's colour and rounding off the labels inside
    // it.
    setStyleSheet(QString::fromStdString("#TileMessage { color: blue; background-color: " + tileColour +
                                         "; border-radius: " + std::to_string(2 * mPx) + "px;  }"));
    setFixedWidth(40 * mPx);
    // With an mPx of 10 a titled tile is 200 pixels high and an untitled one 150.
    setFixedHeight((title.empty() ? 15 : 20) * mPx);

    // The icons stay out of the layout, placed once in the tile's corners.
    close->move(width() - close->width() - 5, 5);
    // Centred vertically: in a tile 200 high, an icon 40 high starts at (200 - 40) / 2 = 80.
    icon->move(5, (height() - icon->height()) / 2);
    icon->show();
    close->show();
}

TileMessage::~TileMessage() {
    // The callback and both buttons go while the tile is still whole, before the QWidget base
    // deletes the remaining children.
    closeCallback = nullptr;
    closeButton.reset();
    typeIcon.reset();
}
