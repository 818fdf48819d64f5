#include "tabs/qt/loading/QtLoadingTab.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/LoadProgress.h"
#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

void useFont(QWidget& widget, const AssetManager& manager, const std::string& name) {
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont(name))) {
        widget.setFont(font->getQFont(0.0));
    }
}

} // namespace

QtLoadingTab::QtLoadingTab(const std::string& name, std::shared_ptr<const LoadProgress> progressIn,
                           AssetManager* assetManagerIn)
    : page(new QWidget(nullptr)), progress(std::move(progressIn)), assetManager(assetManagerIn) {
    const std::string background = colourText(*assetManager, "background");
    const std::string text = colourText(*assetManager, "text");
    const std::string accent = colourText(*assetManager, "highlight_background");
    const std::string groove = colourText(*assetManager, "separator_soft");
    const int mPx = assetManager->getmPx();
    page->setStyleSheet(QString::fromStdString("background-color: " + background + ";"));

    nameLabel = new QtPlainLabel(QString::fromStdString(name), page);
    useFont(*nameLabel, *assetManager, "title");
    nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    nameLabel->setStyleSheet(QString::fromStdString("color: " + text + ";"));

    stepLabel = new QtPlainLabel("", page);
    useFont(*stepLabel, *assetManager, "normal");
    stepLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stepLabel->setStyleSheet(QString::fromStdString("color: " + text + ";"));

    bar = new QProgressBar(page);
    bar->setRange(0, kBarSteps);
    bar->setTextVisible(false);
    bar->setFixedSize(30 * mPx, mPx);
    bar->setStyleSheet(QString::fromStdString("QProgressBar { border: none; background-color: " + groove +
                                              "; } QProgressBar::chunk { background-color: " + accent + "; }"));

    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(nameLabel);
    layout->addSpacing(mPx);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addSpacing(mPx / 2);
    layout->addWidget(stepLabel);
    layout->addStretch(1);
    page->setLayout(layout);

    refresh();
    schedulePoll();
}

QtLoadingTab::~QtLoadingTab() {
    if (page != nullptr && page->parent() == nullptr) {
        delete page.data();
    }
}

void* QtLoadingTab::getShowable() {
    return static_cast<QWidget*>(page.data());
}

void QtLoadingTab::refresh() {
    if (bar == nullptr) {
        return;
    }
    const double fraction = std::clamp(progress->fraction(), 0.0, 1.0);
    bar->setValue(static_cast<int>(std::lround(fraction * kBarSteps)));
    if (stepLabel != nullptr) {
        stepLabel->setText(QString::fromStdString(
            "Reading the file: " + std::to_string(static_cast<int>(std::floor(fraction * 100.0))) + " %"));
    }
}

void QtLoadingTab::schedulePoll() {
    assetManager->executeAfter(kPollMilliseconds, lifetime, [this] {
        refresh();
        // Once the load is over the bar is full and stays so; the page is soon replaced.
        if (!progress->isFinished() && bar != nullptr) {
            schedulePoll();
        }
    });
}
