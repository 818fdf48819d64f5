/*
 * Keeps fake assets in maps by name and runs delayed functions on a clock that moves only inside
 * `advance`. `executeAfter` files each function under its due time and a running number, and
 * `advance` takes them from the front of that ordered map, setting the clock to each due time
 * before the call.
 */
#include "support/ManualAssetManager.h"

#include <stdexcept>

namespace ostrel_test {
namespace {

// The empty table is handled first because the fallback dereferences `begin()`. With "b" and "a"
// loaded, asking for "x" gives "a".
template <typename Asset>
Asset* lookUp(const std::map<std::string, std::unique_ptr<Asset>>& table, const std::string& name) {
    if (table.empty()) {
        return nullptr;
    }
    auto found = table.find(name);
    return found != table.end() ? found->second.get() : table.begin()->second.get();
}

} // namespace

void ManualAssetManager::loadIcon(const std::string& name, const std::string& path, double scale) {
    auto icon = std::make_unique<FakeIconAsset>();
    icon->path = path;
    icon->scale = scale;
    // Loading a name again destroys its earlier asset, so a pointer got from `getIcon` before that
    // must not be used afterwards; fonts and colors behave the same.
    icons_[name] = std::move(icon);
}

void ManualAssetManager::loadFont(const std::string& name, const std::string& family, int size, int weight,
                                  bool italic) {
    auto font = std::make_unique<FakeFontAsset>();
    font->family = family;
    font->size = size;
    font->weight = weight;
    font->italic = italic;
    fonts_[name] = std::move(font);
}

void ManualAssetManager::loadColor(const std::string& name, const std::string& value) {
    colors_[name] = std::make_unique<FakeColorAsset>(value);
}

IconAsset* ManualAssetManager::getIcon(const std::string& name) const {
    return lookUp(icons_, name);
}

FontAsset* ManualAssetManager::getFont(const std::string& name) const {
    return lookUp(fonts_, name);
}

ColorAsset* ManualAssetManager::getColor(const std::string& name) const {
    return lookUp(colors_, name);
}

void ManualAssetManager::executeAfter(int milliseconds, std::weak_ptr<void> owner,
                                      std::function<void()> function) const {
    const std::int64_t delay = milliseconds < 0 ? 0 : milliseconds;
    // At clock 100, delays of 50 and then -5 get the keys (150, 0) and (100, 1), so the second
    // runs first. The owner is held by a weak pointer, so a pending function does not keep it
    // alive; locking it keeps it alive during the call.
    queue_.emplace(std::make_pair(now_ + delay, posted_++), [owner = std::move(owner), function = std::move(function)] {
        if (auto held = owner.lock()) {
            function();
        }
    });
}

std::size_t ManualAssetManager::advance(std::int64_t milliseconds) {
    if (milliseconds < 0) {
        throw std::invalid_argument("ManualAssetManager::advance: negative step " + std::to_string(milliseconds));
    }
    const std::int64_t target = now_ + milliseconds;
    std::size_t ran = 0;
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        // Checked before the next function is taken out, so exactly `kRunLimit` functions may run
        // and the one that would exceed it stays queued.
        if (ran == kRunLimit) {
            throw std::runtime_error("ManualAssetManager::advance: functions keep reposting themselves at " +
                                     std::to_string(now_) + " ms");
        }
        auto next = queue_.begin();
        // The function sees its own due time as now, and a delay it posts counts from there, not
        // from `target`.
        now_ = next->first.first;
        // Taken out before it runs: it may post more functions or throw.
        std::function<void()> function = std::move(next->second);
        queue_.erase(next);
        ++ran;
        if (function) {
            function();
        }
    }
    // The clock reaches the target even if nothing was due: from 0, with functions due at 10 and
    // 40, `advance(30)` runs one and stops at 30.
    now_ = target;
    return ran;
}

std::int64_t ManualAssetManager::nextDue() const {
    return queue_.empty() ? -1 : queue_.begin()->first.first;
}

} // namespace ostrel_test
