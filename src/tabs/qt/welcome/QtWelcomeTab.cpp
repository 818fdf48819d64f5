/*
 * Builds the welcome page as a scroll area around two columns: headings and buttons on the left,
 * the logo on the right. The constructor makes the whole widget tree, then wires the buttons to
 * the controller it has taken over. After that a press goes straight from button to controller,
 * and the page changes nothing itself. The destructor takes the parts down in a set order.
 */
#include "tabs/qt/welcome/QtWelcomeTab.h"

#include <QScrollBar>

#include <string>
#include <utility>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

std::unique_ptr<WidgetAttributes> headingLook(const std::string& font, float top) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->font = font;
    look->width = 0.0f;
    look->paddingTop = top;
    look->paddingRight = 3.0f;
    return look;
}

std::unique_ptr<WidgetAttributes> largeButtonLook(float right) {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "highlight_foreground";
    look->fieldColor = "highlight_background";
    look->font = "button_large";
    look->width = 12.0f;
    look->height = 5.0f;
    look->paddingTop = 4.0f;
    look->paddingRight = right;
    return look;
}

// The cast back from void* is valid only because the showable hands out a QWidget*; another
// pointer type would break it unnoticed.
QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

} // namespace

QtWelcomeTab::QtWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> controller, AssetManager* manager)
    : controller(std::move(controller)), manager(manager) {
    // The manager is used at once, so it must not be null. A theme without this colour is
    // tolerated: the value in the style rule is then left empty.
    const ColorAsset* colour = manager->getColor("background");
    const std::string background = colour != nullptr ? colour->getRawStr() : std::string();

    page = new QWidget(nullptr);
    scrollArea = new QScrollArea(nullptr);
    // The scroll area takes ownership of the page, so the scroll area alone needs a parent later.
    scrollArea->setWidget(page);
    scrollArea->setWidgetResizable(true);
    scrollArea->setMinimumWidth(300);
    scrollArea->setStyleSheet("border: 0px;");
    // Zero-sized bars are invisible, yet the area can still scroll, for instance with the wheel.
    scrollArea->horizontalScrollBar()->setStyleSheet("QScrollBar {height:0px;}");
    scrollArea->verticalScrollBar()->setStyleSheet("QScrollBar {width:0px;}");
    page->setStyleSheet(QString::fromStdString("background: " + background + ";"));

    auto* pageLayout = new QtHBoxLayoutNM(page);
    auto* leftColumn = new QWidget(nullptr);
    auto* leftLayout = new QtVBoxLayoutNM(leftColumn);
    // The indent follows the layout unit: with a unit of 10 pixels it is 40.
    leftLayout->setContentsMargins(4 * manager->getmPx(), 0, 0, 0);
    auto* rightColumn = new QWidget(nullptr);
    auto* rightLayout = new QtVBoxLayoutNM(rightColumn);
    auto* buttonRow = new QWidget(nullptr);
    auto* buttonLayout = new QtHBoxLayoutNM(buttonRow);

    title = std::make_unique<QtTextButtonWidget>("Welcome", headingLook("title", 40.0f), manager);
    subtitle = std::make_unique<QtTextButtonWidget>("Get started", headingLook("subtitle", 10.0f), manager);
    auto logoLook = std::make_unique<WidgetAttributes>();
    logoLook->paddingTop = 10.0f;
    logo = std::make_unique<QtIconButtonWidget>("ostrel_color_large", std::move(logoLook), manager);
    createButton = std::make_unique<QtTextButtonWidget>("Create", largeButtonLook(3.0f), manager);
    importButton = std::make_unique<QtTextButtonWidget>("Import", largeButtonLook(10.0f), manager);

    // Equal stretches at both ends keep the columns in the middle when the window is wider than
    // they are.
    pageLayout->addStretch();
    pageLayout->addWidget(new QtCenteredWidget(leftColumn));
    pageLayout->addWidget(new QtCenteredWidget(rightColumn));
    pageLayout->addStretch();

    leftLayout->addWidget(widgetOf(*title), 0, Qt::AlignLeft);
    leftLayout->addWidget(widgetOf(*subtitle), 0, Qt::AlignLeft);
    leftLayout->addWidget(buttonRow, 0, Qt::AlignLeft);
    leftLayout->addStretch();
    buttonLayout->addWidget(widgetOf(*createButton));
    buttonLayout->addWidget(widgetOf(*importButton));
    buttonLayout->addStretch();
    rightLayout->addWidget(widgetOf(*logo));
    rightLayout->addStretch();

    // The member must be named through this: the constructor's parameter has the same name and was
    // emptied by the move.
    createButton->SetLeftPressCallback([this] { this->controller->ClickCreateButton(); });
    importButton->SetLeftPressCallback([this] { this->controller->ClickImportButton(); });
}

QtWelcomeTab::~QtWelcomeTab() {
    // The button callbacks use the controller through this object, so the buttons must go before
    // it.
    subtitle.reset();
    title.reset();
    importButton.reset();
    createButton.reset();
    logo.reset();
    controller.reset();
}

void* QtWelcomeTab::getShowable() {
    // Converting to QWidget* before void* matters, since callers cast back to exactly that type.
    // Once Qt has deleted the scroll area, the QPointer makes this null.
    return static_cast<QWidget*>(scrollArea);
}
