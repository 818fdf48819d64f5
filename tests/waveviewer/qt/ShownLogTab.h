#pragma once

// The log tab on a log, in a window of its own, as the tab area shows it. Include after LogFixture.h (see there).

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

#include "model/resources/ResourceDTO.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/LightThemeManager.h"

namespace waveviewer_test {

// Shown at `size` (at `at` on the display when given) and fitted to the whole recording: the waves are made in the
// background, and the viewer shows them once they are drawn and fitted to the lanes' final width.
struct ShownLogTab {
    ShownLogTab(std::shared_ptr<Log> log, QSize size, std::optional<QPoint> at = std::nullopt) {
        auto dto = std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(std::move(log)));
        tab = std::make_unique<QtLogTab>(nullptr, &ostrel_test::lightTheme(), std::move(dto), &builder);
        tab->loaded(); // before the tab has its size, as the tab area calls it
        widget()->resize(size);
        if (at) {
            widget()->move(*at);
        }
        widget()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget()));
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return tab->isReady() && !tab->viewer->refitQueued &&
                       tab->viewer->fittedWidth == tab->viewer->timeLane.getViewWidth();
            },
            30000));
    }
    QWidget* widget() const { return static_cast<QWidget*>(tab->getShowable()); }

    ostrel_test::ScriptedAccessoryBuilder builder;
    std::unique_ptr<QtLogTab> tab;
};

} // namespace waveviewer_test
