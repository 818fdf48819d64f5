#include "tabs/qt/error/QtResourceErrorTab.h"

#include <QLabel>
#include <QVBoxLayout>

#include <string>

#include "ui/qt/assets/QtFontAsset.h"
#include "ui/qt/widgets/QtPlainLabel.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

} // namespace

QtResourceErrorTab::QtResourceErrorTab(AssetManager* assetManager) : page(new QWidget(nullptr)) {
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
