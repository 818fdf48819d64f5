#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <vector>

// Receives the values that a Subject<T> publishes.
template <typename T> class Observer {
public:
    virtual ~Observer() = default;
    virtual void onUpdate(const T& value) = 0;
};

// A list of observers and a list of callbacks. notify() calls every observer's onUpdate in the order they were
// attached, then every callback in the order they were added. Observers are not owned.
//
// Subscribers may attach, detach or add callbacks from inside a notification: a detached observer is never called
// again, not even later in the notification that is running; observers and callbacks added during a notification
// are first called by the next one.
template <typename T> class Subject {
public:
    using Callback = std::function<void(const T&)>;

    Subject() = default;
    // A copy has the same subscribers and is not notifying.
    Subject(const Subject& other) : observers_(other.liveObservers()), callbacks_(other.callbacks_) {}
    Subject& operator=(const Subject& other) {
        if (this != &other) {
            observers_ = other.liveObservers();
            callbacks_ = other.callbacks_;
            hasBlanks_ = false;
        }
        return *this;
    }
    ~Subject() = default;

    // Appends an observer; a null pointer is ignored. Attaching one observer twice makes it be called twice.
    void attach(Observer<T>* observer) {
        if (observer != nullptr) {
            observers_.push_back(observer);
        }
    }

    // Removes every attachment of the observer. Safe for an observer that was never attached.
    void detach(Observer<T>* observer) {
        if (observer == nullptr) {
            return;
        }
        if (notifying_ > 0) {
            // Entries are blanked, not erased, so that the running notification keeps its place in the list.
            std::replace(observers_.begin(), observers_.end(), observer, static_cast<Observer<T>*>(nullptr));
            hasBlanks_ = true;
        } else {
            observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
        }
    }

    // Appends a callback. An empty function throws std::bad_function_call when it is notified.
    void addCallback(Callback callback) { callbacks_.push_back(std::move(callback)); }

    void notify(const T& value) {
        ++notifying_;
        struct Leave {
            Subject& subject;
            ~Leave() {
                if (--subject.notifying_ == 0 && subject.hasBlanks_) {
                    auto& list = subject.observers_;
                    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
                    subject.hasBlanks_ = false;
                }
            }
        } leave{*this};

        // Counted before anyone is called: subscribers added from here on wait for the next notification.
        const std::size_t observersNow = observers_.size();
        const std::size_t callbacksNow = callbacks_.size();
        for (std::size_t i = 0; i < observersNow && i < observers_.size(); ++i) {
            if (Observer<T>* observer = observers_[i]) {
                observer->onUpdate(value);
            }
        }
        // A deque keeps the callback that is running in place when it adds another one.
        for (std::size_t i = 0; i < callbacksNow && i < callbacks_.size(); ++i) {
            callbacks_[i](value);
        }
    }

    std::size_t observerCount() const { return liveObservers().size(); }
    std::size_t callbackCount() const { return callbacks_.size(); }

private:
    std::vector<Observer<T>*> liveObservers() const {
        std::vector<Observer<T>*> live;
        std::copy_if(observers_.begin(), observers_.end(), std::back_inserter(live),
                     [](const Observer<T>* o) { return o != nullptr; });
        return live;
    }

    std::vector<Observer<T>*> observers_;
    std::deque<Callback> callbacks_;
    int notifying_ = 0;
    bool hasBlanks_ = false;
};
