#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

#include "core/LoadProgress.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "widgets/qt/ThemedClockManager.h"

namespace {

using ostrel_test::ThemedClockManager;

class LoadingTabTest : public testing::Test {
protected:
    ThemedClockManager clock;
    std::shared_ptr<LoadProgress> progress = std::make_shared<LoadProgress>(0.5);
};

TEST_F(LoadingTabTest, TheBarFollowsTheLoadOnEachPollAndThePollingEndsWithTheLoad) {
    QtLoadingTab tab("big", progress, &clock);
    ASSERT_NE(tab.getShowable(), nullptr);
    EXPECT_EQ(tab.nameLabel->text().toStdString(), "big");
    EXPECT_EQ(tab.bar->value(), 0);
    EXPECT_EQ(tab.bar->maximum(), QtLoadingTab::kBarSteps);

    // Read half of the file: half of the read share. Nothing moves before the next poll.
    progress->reportRead(50, 100);
    EXPECT_EQ(tab.bar->value(), 0);
    EXPECT_EQ(tab.stepLabel->text().toStdString(), "Reading the file: 0 %");
    EXPECT_EQ(clock.advance(QtLoadingTab::kPollMilliseconds), 1u);
    EXPECT_EQ(tab.bar->value(), 250);
    EXPECT_EQ(tab.stepLabel->text().toStdString(), "Reading the file: 25 %");
    progress->reportRead(100, 100);
    clock.advance(QtLoadingTab::kPollMilliseconds);
    EXPECT_EQ(tab.bar->value(), 500);
    EXPECT_EQ(clock.pending(), 1u);

    // Over: the bar stays where the read left it, for the tab that takes the page's place to carry on from.
    progress->complete();
    clock.advance(QtLoadingTab::kPollMilliseconds);
    EXPECT_EQ(tab.bar->value(), 500);
    EXPECT_EQ(clock.pending(), 0u) << "a finished load is polled no more";
}

TEST_F(LoadingTabTest, ATabTakingThePagesPlaceTakesItsBarOverAndThePageStandsStill) {
    auto other = std::make_shared<LoadProgress>(0.5);
    QtLoadingTab tab("big", progress, &clock);
    QtLoadingTab elsewhere("small", other, &clock);
    progress->reportRead(60, 100);
    other->reportRead(20, 100);
    clock.advance(QtLoadingTab::kPollMilliseconds);
    ASSERT_EQ(tab.bar->value(), 300);

    EXPECT_DOUBLE_EQ(QtLoadingTab::handOver("big"), 0.3);
    EXPECT_DOUBLE_EQ(QtLoadingTab::handOver("none"), 0.0) << "no page of that name";
    // Handed over, the page moves no more, not even when the load completes; the other page goes on.
    progress->reportRead(100, 100);
    other->reportRead(40, 100);
    clock.advance(QtLoadingTab::kPollMilliseconds);
    progress->complete();
    clock.advance(QtLoadingTab::kPollMilliseconds);
    EXPECT_EQ(tab.bar->value(), 300);
    EXPECT_EQ(tab.stepLabel->text().toStdString(), "Reading the file: 30 %");
    EXPECT_EQ(elsewhere.bar->value(), 200);
}

TEST_F(LoadingTabTest, APageThatHasGoneHandsNothingOver) {
    {
        QtLoadingTab tab("big", progress, &clock);
        progress->reportRead(100, 100);
        clock.advance(QtLoadingTab::kPollMilliseconds);
        ASSERT_EQ(tab.bar->value(), 500);
    }
    EXPECT_DOUBLE_EQ(QtLoadingTab::handOver("big"), 0.0);
}

TEST_F(LoadingTabTest, ATabLetGoDropsItsQueuedPollAndItsUnshownPage) {
    auto tab = std::make_unique<QtLoadingTab>("big", progress, &clock);
    QPointer<QWidget> page = static_cast<QWidget*>(tab->getShowable());
    ASSERT_EQ(clock.pending(), 1u);
    tab.reset();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(clock.advance(QtLoadingTab::kPollMilliseconds), 0u);
    EXPECT_EQ(clock.dropped, 1u);

    // A page taken by the tab area stays with it.
    QWidget area;
    tab = std::make_unique<QtLoadingTab>("big", progress, &clock);
    page = static_cast<QWidget*>(tab->getShowable());
    page->setParent(&area);
    tab.reset();
    EXPECT_FALSE(page.isNull());
}

} // namespace
