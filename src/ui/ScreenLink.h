#pragma once

#include <memory>

// A controller's link to its screen: a plain pointer that turns null once the screen is destroyed. Assigned like a
// pointer by the tab that builds the screen; the controller reaches the screen only through get().
template <typename Screen> class ScreenLink {
public:
    ScreenLink() = default;
    ScreenLink(Screen* screen) { *this = screen; }

    ScreenLink& operator=(Screen* screen) {
        pointer = screen;
        alive = screen ? screen->lifetime() : std::weak_ptr<void>();
        return *this;
    }

    // The screen, or null when none was attached or it has been destroyed.
    Screen* get() const { return pointer && !alive.expired() ? pointer : nullptr; }
    Screen* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Screen* pointer = nullptr;
    std::weak_ptr<void> alive;
};
