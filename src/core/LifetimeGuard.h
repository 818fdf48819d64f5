#pragma once

#include <functional>
#include <memory>
#include <utility>

// Lets deferred work notice that its owner is gone. The owner keeps one guard as its last member (so that it is
// destroyed first) and wraps every function it hands to a timer or a queue: the wrapped function holds the guard's
// token only weakly and does nothing once the owner has been destroyed.
//
// The check is made on the thread that runs the function; owners that are destroyed on another thread than the one
// that runs their deferred work need their own synchronisation.
class LifetimeGuard {
public:
    LifetimeGuard() : token(std::make_shared<char>(0)) {}
    ~LifetimeGuard() = default;

    // A copy of an owner gets its own lifetime, never its source's.
    LifetimeGuard(const LifetimeGuard&) : LifetimeGuard() {}
    LifetimeGuard& operator=(const LifetimeGuard&) { return *this; }

    // The function, to run only while this guard lives.
    std::function<void()> wrap(std::function<void()> function) const {
        return [alive = std::weak_ptr<char>(token), function = std::move(function)]() {
            if (auto held = alive.lock()) {
                function();
            }
        };
    }

    // Expires when the guard is destroyed.
    std::weak_ptr<void> watch() const { return token; }

private:
    std::shared_ptr<char> token;
};
