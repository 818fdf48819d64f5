#include "tabs/qt/error/QtResourceErrorTab.h"

#include <QLabel>
#include <QVBoxLayout>

#include <string>

#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

QtResourceErrorTab::QtResourceErrorTab(AssetManager* assetManager, const std::string& refusal)
    : page(new QWidget(nullptr)) {
    const std::string background = colourText(*assetManager, "background");
    const std::string text = colourText(*assetManager, "text");
    page->setStyleSheet(QString::fromStdString("background-color: " + background + ";"));

    auto* label = new QtPlainLabel("Error loading resource", page);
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
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        layout->addWidget(reason);
    }
    page->setLayout(layout);
}

QtResourceErrorTab::~QtResourceErrorTab() {
    if (page != nullptr && page->parent() == nullptr) {
        delete page.data();
    }
}

void* QtResourceErrorTab::getShowable() {
    return static_cast<QWidget*>(page.data());
}
