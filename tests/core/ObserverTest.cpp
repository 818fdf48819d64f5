/*
 * Checks who hears a notification, and in what order, when subscribers come and go between
 * notifications or in the middle of one. The observers and callbacks of a test write into one
 * shared journal, so comparing that list with the expected one proves both the order of the calls
 * and the absence of unwanted ones. One-shot steps stored in an observer change the subject from
 * inside its own notification, which is where iterating over a changing list could go wrong.
 */
#include "core/Observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Writes its name and the value it got into a shared journal; can run a one-shot step inside its next notification.
class JournalObserver : public Observer<int> {
public:
    // The journal is kept by reference, so it has to be declared before the observers that write
    // to it.
    JournalObserver(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    void onUpdate(const int& value) override {
        journal_.push_back(name_ + ":" + std::to_string(value));
        if (once) {
            // The step is moved out before it runs because it may notify the same subject again:
            // the nested call then finds nothing to run and the recursion ends. A moved-from
            // std::function has an unspecified state, hence the explicit reset that follows.
            std::function<void()> step = std::move(once);
            once = nullptr;
            step();
        }
    }
    std::function<void()> once;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

std::function<void(const int&)> journalCallback(const std::string& name, std::vector<std::string>& journal) {
    // The name is copied into the callback, which outlives this call, while the journal stays
    // shared with the test.
    return [name, &journal](const int& value) { journal.push_back(name + ":" + std::to_string(value)); };
}

TEST(SubjectTest, NotifiesObserversInAttachOrderThenCallbacksInAddOrder) {
    std::vector<std::string> journal;
    JournalObserver first("o1", journal);
    JournalObserver second("o2", journal);
    Subject<int> subject;
    // Callbacks are interleaved with attachments on purpose: observers still come first.
    subject.addCallback(journalCallback("c1", journal));
    subject.attach(&first);
    subject.addCallback(journalCallback("c2", journal));
    subject.attach(&second);

    subject.notify(7);

    EXPECT_EQ(journal, (std::vector<std::string>{"o1:7", "o2:7", "c1:7", "c2:7"}));
}

TEST(SubjectTest, DetachedObserverIsNeverCalledAgain) {
    std::vector<std::string> journal;
    JournalObserver kept("kept", journal);
    JournalObserver gone("gone", journal);
    JournalObserver neverAttached("never", journal);
    Subject<int> subject;
    subject.attach(&gone);
    subject.attach(&kept);
    // Attaching the same observer a second time must not leave a copy behind: after a single
    // detach it hears nothing and the count is 1. Unknown and null observers change nothing.
    subject.attach(&gone);

    subject.detach(&gone);
    subject.detach(&neverAttached);
    subject.detach(nullptr);
    subject.attach(nullptr);
    subject.notify(1);

    EXPECT_EQ(journal, (std::vector<std::string>{"kept:1"}));
    EXPECT_EQ(subject.observerCount(), 1u);
}

TEST(SubjectTest, DetachInsideANotificationTakesEffectAtOnce) {
    std::vector<std::string> journal;
    JournalObserver first("o1", journal);
    JournalObserver second("o2", journal);
    JournalObserver third("o3", journal);
    Subject<int> subject;
    subject.attach(&first);
    subject.attach(&second);
    subject.attach(&third);
    // The first observer drops a later one and itself while being notified.
    first.once = [&] {
        // The third observer has not been reached yet, so "o3:1" must be missing. The first one
        // also leaves its own place in the list, and that must not make the loop skip the second,
        // which still logs "o2:1".
        subject.detach(&third);
        subject.detach(&first);
    };

    subject.notify(1);
    subject.notify(2);

    EXPECT_EQ(journal, (std::vector<std::string>{"o1:1", "o2:1", "o2:2"}));
    EXPECT_EQ(subject.observerCount(), 1u);
}

TEST(SubjectTest, SubscribersAddedInsideANotificationStartWithTheNextOne) {
    std::vector<std::string> journal;
    JournalObserver first("o1", journal);
    JournalObserver late("late", journal);
    Subject<int> subject;
    subject.attach(&first);
    first.once = [&] {
        subject.attach(&late);
        // Enough callbacks to make the list grow while one of them might be running.
        for (int i = 0; i < 64; ++i) {
            subject.addCallback([](const int&) {});
        }
        subject.addCallback(journalCallback("c-late", journal));
    };
    // The same rule for callbacks: the one added here while 2 is being delivered logs nothing for
    // 2 and begins with "c-after:3".
    subject.addCallback([&](const int& value) {
        journal.push_back("c1:" + std::to_string(value));
        if (value == 2) {
            subject.addCallback(journalCallback("c-after", journal));
        }
    });

    subject.notify(1);
    subject.notify(2);
    subject.notify(3);

    EXPECT_EQ(journal, (std::vector<std::string>{"o1:1", "c1:1", "o1:2", "late:2", "c1:2", "c-late:2", "o1:3", "late:3",
                                                 "c1:3", "c-late:3", "c-after:3"}));
}

TEST(SubjectTest, NestedNotificationKeepsDetachSafe) {
    std::vector<std::string> journal;
    JournalObserver outer("outer", journal);
    JournalObserver victim("victim", journal);
    Subject<int> subject;
    subject.attach(&outer);
    subject.attach(&victim);
    // The inner notification ends while the outer one is still under way, and the victim is
    // detached only after that. When the outer loop goes on, it must still pass over the victim,
    // so "victim:1" never appears.
    outer.once = [&] {
        subject.notify(2); // reaches the victim once, inside
        subject.detach(&victim);
    };

    subject.notify(1);

    EXPECT_EQ(journal, (std::vector<std::string>{"outer:1", "outer:2", "victim:2"}));
}

TEST(SubjectTest, EmptyCallbackThrowsWhenNotified) {
    Subject<int> subject;
    subject.addCallback(nullptr);
    EXPECT_THROW(subject.notify(1), std::bad_function_call);
    // The failed notification left the subject usable.
    std::vector<std::string> journal;
    JournalObserver observer("o", journal);
    subject.attach(&observer);
    subject.detach(&observer);
    // It throws again because the empty callback is still in the list. The observer was detached
    // after the first throw, and the empty journal shows that this took effect although that
    // notification ended early.
    EXPECT_THROW(subject.notify(2), std::bad_function_call);
    EXPECT_TRUE(journal.empty());
}

TEST(SubjectTest, CopyKeepsSubscribers) {
    std::vector<std::string> journal;
    JournalObserver observer("o", journal);
    Subject<int> subject;
    subject.attach(&observer);
    subject.addCallback(journalCallback("c", journal));

    // The copy points to the same observer object rather than to a copy of it, so the observer
    // must outlive both subjects.
    Subject<int> copy = subject;
    copy.notify(4);

    EXPECT_EQ(journal, (std::vector<std::string>{"o:4", "c:4"}));
}

} // namespace
