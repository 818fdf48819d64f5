#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <memory>
#include <string>

#include "core/LifetimeGuard.h"
#include "ui/tabs/ResourceTab.h"

class AssetManager;
class LoadProgress;

// The page shown while the file of a resource is read in the background: the resource's name over a bar that
// follows the load and a line naming the step and its share done, or the load's note while it has one. The bar is
// refreshed on a timer from the GUI thread; the timer stops once the load is over or the tab is gone.
//
// The bar only moves forward, also across the tab that takes the page's place: a tab that goes on loading (a log
// makes its waves) takes the bar over where this page left it (handOver). So the page's polls do not jump to the end
// when the read is over; the tab that follows shows the rest.
class QtLoadingTab : public ResourceTab {
public:
    // How often the bar reads the load's progress.
    static constexpr int kPollMilliseconds = 50;
    // The bar's range: the fraction done, in steps of a thousandth.
    static constexpr int kBarSteps = 1000;

    // `progress` must not be null.
    QtLoadingTab(const std::string& name, std::shared_ptr<const LoadProgress> progress, AssetManager* assetManager);
    // The page belongs to the tab area that showed it; one never shown is deleted here.
    ~QtLoadingTab() override;

    QtLoadingTab(const QtLoadingTab&) = delete;
    QtLoadingTab& operator=(const QtLoadingTab&) = delete;

    // The page, as a QWidget*.
    void* getShowable() override;

    // Reads the progress into the bar now (the whole bar for a load that is over), unless the bar was handed over.
    void refresh();

    // The share of the whole bar that the live page of the resource `name` shows, from 0 to 1; 0 when none lives.
    // That page stands still from then on: the caller's own bar goes on from there. GUI thread only.
    static double handOver(const std::string& name);

    QPointer<QWidget> page;
    QPointer<QLabel> nameLabel;
    QPointer<QProgressBar> bar;
    // The step under way and how far it has got, as "Reading the file: 25 %".
    QPointer<QLabel> stepLabel;

private:
    void schedulePoll();
    void show(double fraction);

    std::string name;
    std::shared_ptr<const LoadProgress> progress;
    bool handedOver = false;
    AssetManager* assetManager;
    // Last: polls still queued find it gone first.
    LifetimeGuard lifetime;
};
