#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/LifetimeGuard.h"
#include "core/system/LookingThread.h"
#include "ui/AssetManager.h"

// One look at a project's files at a time, run on the looking thread beside the window's, its answer handed to the
// window's thread: the window looks for the answer on its timer (a moment after asking, then less and less often),
// never waiting for it. An answer that is there as the look is asked for (a look run inline) is taken at once. While a
// look has not answered for `kPatience`, it is overdue: whoever asked says so where the user looks.
//
// Destroying the owner drops the answer of a look under way; the look itself ends on the looking thread.
template <class Answer> class BesideWindow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPatience{2500};

    BesideWindow(AssetManager& window, LookingThread& looking) : window(window), looking(looking) {}

    BesideWindow(const BesideWindow&) = delete;
    BesideWindow& operator=(const BesideWindow&) = delete;

    // Runs `look` beside the window and hands its answer to `take` on the window's thread. False, running nothing,
    // while the last look has not answered yet. `look` must share or copy all it uses.
    bool ask(std::function<Answer()> look, std::function<void(Answer)> take) {
        if (mailbox) {
            return false;
        }
        auto box = std::make_shared<Mailbox>();
        mailbox = box;
        taker = std::move(take);
        asked = Clock::now();
        looking.post([box, look = std::move(look)] {
            Answer answer = look();
            const std::lock_guard<std::mutex> lock(box->mutex);
            box->answer = std::move(answer);
        });
        if (!takeIfThere()) {
            pollLater(kFirstPollMs);
        }
        return true;
    }

    // Whether a look has been asked for and has not answered yet.
    bool pending() const { return mailbox != nullptr; }
    // Whether the looks run on that thread (a project closed has its looking thread retired: see LookingThreads).
    bool postsTo(const LookingThread& thread) const { return &looking == &thread; }
    // Whether that look has been waited on for longer than kPatience.
    bool overdue() const { return mailbox != nullptr && Clock::now() - asked >= kPatience; }

private:
    struct Mailbox {
        std::mutex mutex;
        std::optional<Answer> answer;
    };
    static constexpr int kFirstPollMs = 5;
    static constexpr int kLongestPollMs = 100;

    bool takeIfThere() {
        std::optional<Answer> answer;
        {
            const std::lock_guard<std::mutex> lock(mailbox->mutex);
            answer.swap(mailbox->answer);
        }
        if (!answer) {
            return false;
        }
        mailbox.reset();
        // Moved out first: the taker may ask for the next look.
        std::function<void(Answer)> take = std::move(taker);
        take(std::move(*answer));
        return true;
    }

    void pollLater(int milliseconds) {
        window.executeAfter(milliseconds, lifetime, [this, milliseconds] {
            if (mailbox && !takeIfThere()) {
                pollLater(std::min(milliseconds * 2, kLongestPollMs));
            }
        });
    }

    AssetManager& window;
    LookingThread& looking;
    std::shared_ptr<Mailbox> mailbox;
    std::function<void(Answer)> taker;
    Clock::time_point asked;
    // Last: a poll still pending finds the owner gone.
    LifetimeGuard lifetime;
};
