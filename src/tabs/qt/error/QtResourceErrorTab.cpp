/*
 * Builds a page that tells the user a resource could not be loaded. The title stands alone or has
 * the reason under it, and when a controller and a path are given, a button hands that path to the
 * controller's reopenResource(). The tab owns the controller and the button, while the page may
 * pass to a parent widget.
 */
#include "tabs/qt/error/QtResourceErrorTab.h"

#include <QLabel>
#include <QVBoxLayout>

#include <string>

#include "tabs/qt/OpenAgainButton.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

namespace {

// Gives an empty string when the manager has no such colour.
std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

QtResourceErrorTab::QtResourceErrorTab(AssetManager* assetManager, const std::string& refusal,
                                       std::unique_ptr<ResourceTabControllerBase> tabController,
                                       std::vector<std::string> reopenPath)
    : page(new QWidget(nullptr)), controller(std::move(tabController)) {
    // Taken from the member, as the parameter has been moved from; null when no controller was
    // given.
    fileFollower = controller.get();
    const std::string background = colourText(*assetManager, "background");
    const std::string text = colourText(*assetManager, "text");
    page->setStyleSheet(QString::fromStdString("background-color: " + background + ";"));

    auto* label = new QtPlainLabel("Error loading resource", page);
    // Any other kind of font asset, or none, leaves the label with its default font.
    if (const auto* font = dynamic_cast<const QtFontAsset*>(assetManager->getFont("title"))) {
        label->setFont(font->getQFont(0.0));
    }
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setStyleSheet(QString::fromStdString("background-color: " + background + "; color: " + text + ";"));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    if (!refusal.empty()) {
        // Plain text, as the reason quotes the file; wrapped, as it may be longer than the tab is wide.
        auto* reason = new QtPlainLabel(QString::fromStdString("The file was not read: " + refusal), page);
        reason->setObjectName("refusal");
        reason->setWordWrap(true);
        reason->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        reason->setStyleSheet(label->styleSheet());
        // The title moves to the bottom of its space and the reason starts at the top of its own,
        // so the two lines meet.
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        layout->addWidget(reason);
    }
    if (controller && !reopenPath.empty()) {
        auto reopen = makeOpenAgainButton(assetManager);
        reopen->SetLeftReleaseCallback([this, path = std::move(reopenPath)] {
            if (controller) {
                controller->reopenResource(path);
            }
        });
        layout->addWidget(static_cast<QWidget*>(reopen->getShowable()), 0, Qt::AlignHCenter | Qt::AlignTop);
        // Title, reason and button together in the middle of the page.
        layout->insertStretch(0, 1);
        layout->addStretch(1);
        // Kept as a member, since the button object would otherwise end with this block.
        reopenButton = std::move(reopen);
    }
    page->setLayout(layout);
}

QtResourceErrorTab::~QtResourceErrorTab() {
    // The pointer reads null once a parent has deleted the page, and a page that still has a
    // parent is left to it.
    if (page != nullptr && page->parent() == nullptr) {
        delete page.data();
    }
}

void* QtResourceErrorTab::getShowable() {
    return static_cast<QWidget*>(page.data());
}
