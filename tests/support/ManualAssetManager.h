#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/AssetManager.h"

namespace ostrel_test {

class FakeColorAsset : public ColorAsset {
public:
    explicit FakeColorAsset(std::string value) : raw(std::move(value)) {}
    std::string getRawStr() const override { return raw; }
    std::string raw;
};

class FakeFontAsset : public FontAsset {
public:
    std::string family;
    int size = 0;
    int weight = 0;
    bool italic = false;
};

class FakeIconAsset : public IconAsset {
public:
    std::string path;
    double scale = 0.0;
};

// An asset manager without a toolkit. Assets are kept by name with the toolkit's look-up rule (the exact name, else
// the first loaded name in byte order, else null). executeAfter queues the function on a virtual clock that the
// test moves by hand with advance(); nothing runs on its own.
class ManualAssetManager : public AssetManager {
public:
    explicit ManualAssetManager(int mPx = 10) : mPx_(mPx) {}

    void loadIcon(const std::string& name, const std::string& path, double scale) override;
    void loadFont(const std::string& name, const std::string& family, int size, int weight, bool italic) override;
    void loadColor(const std::string& name, const std::string& value) override;
    IconAsset* getIcon(const std::string& name) const override;
    FontAsset* getFont(const std::string& name) const override;
    ColorAsset* getColor(const std::string& name) const override;
    using AssetManager::executeAfter;
    // A negative delay counts as 0. A function whose owner has gone when it falls due is dropped without running.
    void executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const override;
    int getmPx() const override { return mPx_; }
    void setmPx(int mPx) { mPx_ = mPx; }

    // Moves the clock forward by that many virtual milliseconds, running every function that falls due on the way:
    // in order of due time, functions due at the same time in the order they were posted. A function posted while
    // advance() runs is queued at the clock's time then, so it runs in the same call when it falls due within it.
    // Returns how many functions ran. Throws std::invalid_argument for a negative step, and std::runtime_error when
    // functions keep reposting themselves so that the call would never end.
    std::size_t advance(std::int64_t milliseconds);
    // Runs what is due now, including zero-delay functions posted meanwhile.
    std::size_t runDue() { return advance(0); }

    std::size_t pending() const { return queue_.size(); }
    std::int64_t now() const { return now_; }
    // Due time of the earliest pending function; -1 when none is pending.
    std::int64_t nextDue() const;
    // Drops every pending function without running it.
    void clearPending() { queue_.clear(); }

    // How many functions a single advance() may run before it gives up.
    static constexpr std::size_t kRunLimit = 1000000;

private:
    int mPx_;
    std::map<std::string, std::unique_ptr<FakeIconAsset>> icons_;
    std::map<std::string, std::unique_ptr<FakeFontAsset>> fonts_;
    std::map<std::string, std::unique_ptr<FakeColorAsset>> colors_;

    // Keyed by (due time, posting number), so that iteration order is the run order.
    mutable std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> queue_;
    mutable std::uint64_t posted_ = 0;
    std::int64_t now_ = 0;
};

} // namespace ostrel_test
