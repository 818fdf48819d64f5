/*
 * Builds a plain page of a name, a bar and a step line, and keeps the last two in step with a
 * shared load progress. The constructor registers the tab in a list of live pages, fills the bar
 * once and starts a poll that re-arms itself until the load ends, the bar goes or the page is
 * handed over. A following tab finds the page by name through that list, which freezes it and
 * yields the bar's position. The list has no lock, so creation, destruction and handover belong on
 * one thread.
 */
#include "tabs/qt/loading/QtLoadingTab.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/LoadProgress.h"
#include "tabs/qt/loading/LoadingPageLayout.h"
#include "ui/AssetManager.h"
#include "widgets/qt/assets/QtFontAsset.h"
#include "widgets/qt/widgets/QtPlainLabel.h"

namespace {

std::string colourText(const AssetManager& manager, const std::string& name) {
    const ColorAsset* colour = manager.getColor(name);
    return colour != nullptr ? colour->getRawStr() : std::string();
}

// A font that is missing or of another kind fails the cast, and the widget keeps the font it had.
void useFont(QWidget& widget, const AssetManager& manager, const std::string& name) {
    if (const auto* font = dynamic_cast<const QtFontAsset*>(manager.getFont(name))) {
        widget.setFont(font->getQFont(0.0));
    }
}

// The pages alive now, the newest last.
std::vector<QtLoadingTab*>& livePages() {
    static std::vector<QtLoadingTab*> pages;
    return pages;
}

} // namespace

// The page starts without a parent and owns the labels and the bar, so deleting it deletes them
// too.
QtLoadingTab::QtLoadingTab(const std::string& nameIn, std::shared_ptr<const LoadProgress> progressIn,
                           AssetManager* assetManagerIn)
    : page(new QWidget(nullptr)), name(nameIn), progress(std::move(progressIn)), assetManager(assetManagerIn) {
    livePages().push_back(this);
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
    stepLabel->setWordWrap(true);
    stepLabel->setStyleSheet(QString::fromStdString("color: " + text + ";"));

    bar = new QProgressBar(page);
    bar->setRange(0, kBarSteps);
    bar->setTextVisible(false);
    bar->setFixedSize(30 * mPx, mPx);
    bar->setStyleSheet(QString::fromStdString("QProgressBar { border: none; background-color: " + groove +
                                              "; } QProgressBar::chunk { background-color: " + accent + "; }"));

    layOutLoadingPage(page, nameLabel, bar, stepLabel, mPx);

    refresh();
    schedulePoll();
}

QtLoadingTab::~QtLoadingTab() {
    std::vector<QtLoadingTab*>& pages = livePages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    // The pointer turns null by itself once Qt has deleted the page. A page with a parent is left
    // to that parent, as deleting it here would take it out of a window still showing it.
    if (page != nullptr && page->parent() == nullptr) {
        delete page.data();
    }
}

void* QtLoadingTab::getShowable() {
    return static_cast<QWidget*>(page.data());
}

void QtLoadingTab::refresh() {
    show(progress->fraction());
}

void QtLoadingTab::show(double fraction) {
    if (bar == nullptr || handedOver) {
        return;
    }
    fraction = std::clamp(fraction, 0.0, 1.0);
    // The bar rounds to the nearest step while the text rounds down: 0.4567 sets the bar to 457
    // and reads 45 %.
    bar->setValue(static_cast<int>(std::lround(fraction * kBarSteps)));
    if (stepLabel != nullptr) {
        const std::string note = progress->note();
        stepLabel->setText(QString::fromStdString(
            !note.empty()
                ? note
                : "Reading the file: " + std::to_string(static_cast<int>(std::floor(fraction * 100.0))) + " %"));
    }
}

void QtLoadingTab::schedulePoll() {
    // Each call queues one look only, so the early return below is what ends the polling.
    assetManager->executeAfter(kPollMilliseconds, lifetime, [this] {
        // Over: the bar stays where the read left it, for the tab that takes the page's place to carry on from; the
        // page is soon replaced. A read still going on claims at most the read's share (the completion may fall
        // between the two looks).
        const double fraction = progress->fraction();
        if (progress->isFinished() || handedOver || bar == nullptr) {
            return;
        }
        show(std::min(fraction, LoadProgress::kMaxReadShare));
        schedulePoll();
    });
}

double QtLoadingTab::handOver(const std::string& name) {
    const std::vector<QtLoadingTab*>& pages = livePages();
    // Searched from the back, so that of two live pages with the same name the newest is taken.
    const auto found =
        std::find_if(pages.rbegin(), pages.rend(), [&name](const QtLoadingTab* tab) { return tab->name == name; });
    if (found == pages.rend()) {
        return 0.0;
    }
    QtLoadingTab& tab = **found;
    tab.handedOver = true;
    // The cast keeps the fraction: 450 steps give 0.45, where whole-number division would give 0.
    // QtLogTab starts from it, so half of its own work then puts its bar at 0.45 + 0.55 * 0.5 =
    // 0.725.
    return tab.bar != nullptr ? static_cast<double>(tab.bar->value()) / kBarSteps : 0.0;
}
