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

    progress->complete();
    clock.advance(QtLoadingTab::kPollMilliseconds);
    EXPECT_EQ(tab.bar->value(), QtLoadingTab::kBarSteps);
    EXPECT_EQ(clock.pending(), 0u) << "a finished load is polled no more";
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
