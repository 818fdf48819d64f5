#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

namespace ostrel_test {

// The real asset manager with the light theme loaded, whose one-shot timer runs on a clock the test moves by hand:
// a deferred call runs only inside advance(), in order of due time, and only if its owner still lives then.
class ThemedClockManager : public QtAssetManager {
public:
    ThemedClockManager() { AssetsLoader("light").loadAssets(this); }

    using AssetManager::executeAfter;
    void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const override {
        queue.emplace(std::make_pair(now + std::max(0, milliseconds), posted++),
                      Pending{std::move(owner), std::move(function)});
    }

    // Moves the clock on, running what falls due. Returns how many calls ran; dropped ones (owner gone) count in
    // dropped.
    std::size_t advance(std::int64_t milliseconds) {
        const std::int64_t until = now + milliseconds;
        std::size_t ran = 0;
        while (!queue.empty() && queue.begin()->first.first <= until) {
            auto entry = queue.extract(queue.begin());
            now = entry.key().first;
            if (auto alive = entry.mapped().owner.lock()) {
                entry.mapped().function();
                ++ran;
            } else {
                ++dropped;
            }
        }
        now = until;
        return ran;
    }

    std::size_t pending() const { return queue.size(); }

    std::size_t dropped = 0;

private:
    struct Pending {
        std::weak_ptr<void> owner;
        std::function<void()> function;
    };
    mutable std::map<std::pair<std::int64_t, std::uint64_t>, Pending> queue;
    mutable std::uint64_t posted = 0;
    mutable std::int64_t now = 0;
};

// Shows the window as the application's active one without asking the display for the keyboard: other test
// programs share the display, and a keyboard taken away mid-test would end an edit through the focus loss.
inline void showActive(QWidget& window) {
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.isActiveWindow());
}

// Runs the deletions that widgets asked for with deleteLater().
inline void runDeferredDeletes() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ostrel_test
