#include "tabs/qt/log/LogLoadingPage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tabs/qt/loading/LoadingPageLayout.h"
#include "ui/AssetManager.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

LogLoadingPage::LogLoadingPage(const std::string& name, AssetManager* assetManager) {
    const QString text = wave_viewer::theme::colourText(assetManager, "text");
    setObjectName("LogLoadingPage");
    setStyleSheet("QWidget#LogLoadingPage { background-color: " +
                  wave_viewer::theme::colourText(assetManager, "background") + "; }");
    const int mPx = assetManager->getmPx();

    nameLabel = new QtPlainLabel(QString::fromStdString(name), this);
    nameLabel->setFont(wave_viewer::theme::font(assetManager, "title"));
    nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    nameLabel->setStyleSheet("color: " + text + ";");

    bar = new QProgressBar(this);
    bar->setRange(0, kBarSteps);
    bar->setTextVisible(false);
    bar->setFixedSize(30 * mPx, mPx);
    bar->setStyleSheet("QProgressBar { border: none; background-color: " +
                       wave_viewer::theme::colourText(assetManager, "separator_soft") +
                       "; } QProgressBar::chunk { background-color: " +
                       wave_viewer::theme::colourText(assetManager, "highlight_background") + "; }");

    stepLabel = new QtPlainLabel("", this);
    stepLabel->setFont(wave_viewer::theme::font(assetManager, "normal"));
    stepLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stepLabel->setStyleSheet("color: " + text + ";");

    layOutLoadingPage(this, nameLabel, bar, stepLabel, mPx);
}

void LogLoadingPage::showStep(const std::string& step, double fraction) {
    moveBar(fraction);
    showLine(step);
}

void LogLoadingPage::showShare(const std::string& step, double fraction) {
    moveBar(fraction);
    // As the bar stands, which never goes back: not the share asked for.
    showLine(step + ": " + std::to_string(bar->value() * 100 / kBarSteps) + " %");
}

void LogLoadingPage::moveBar(double fraction) {
    // The bar repaints itself at once when its drawn share grows; it never goes back.
    const int value = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kBarSteps));
    bar->setValue(std::max(value, bar->value()));
}

void LogLoadingPage::showLine(const std::string& step) {
    const QString text = QString::fromStdString(step);
    if (text == stepLabel->text()) {
        return;
    }
    stepLabel->setText(text);
    // Now, not when the event loop next gets to it: the steps that follow may keep it busy until the page goes. Only
    // on a change: without a graphics processor each frame of the window costs the workers a share of the processor.
    if (isVisible()) {
        stepLabel->repaint();
    }
}
