#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// How far a load running on a worker thread has got, whether it is over, and whether it is still wanted. The worker
// reports and completes; the GUI thread reads the fraction when it draws and cancels when it no longer wants the
// result. Every operation may be called from any thread.
class LoadProgress {
public:
    // The highest share reading can claim: the fraction reaches 1 only when the load completes.
    static constexpr double kMaxReadShare = 0.99;

    // `readShare` is the part of the whole work that reading the file stands for (the rest is building the document
    // from what was read); it is kept between 0 and kMaxReadShare.
    explicit LoadProgress(double readShare = kMaxReadShare);

    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // The fraction done, from 0 to 1. It never decreases, and it reaches 1 only when the load completes.
    double fraction() const { return value.load(std::memory_order_acquire); }

    // `done` of `total` bytes have been read. Moves the fraction to that share of the read part; a report below what
    // was reported before, or without a known total, changes nothing.
    void reportRead(std::uint64_t done, std::uint64_t total);
    // The load is over, whatever its outcome: the fraction becomes 1, and waiters wake. What the worker wrote before
    // this call is visible to a thread that has seen `isFinished()` true.
    void complete();
    bool isFinished() const { return finished.load(std::memory_order_acquire); }
    // Waits until the load completes; false when the time ran out first.
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;

    // Asks the worker to stop at its next step; its result is no longer wanted. Cannot be undone.
    void cancel() { cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled.load(std::memory_order_acquire); }

    // Why the load does not go on, for whoever shows its progress (the file's disk does not answer); empty while it
    // goes on.
    void setNote(std::string text);
    std::string note() const;

private:
    // Raises the fraction to `target` unless it is higher already.
    void raiseTo(double target);

    const double readShare;
    std::atomic<double> value{0.0};
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
    mutable std::mutex finishedMutex;
    mutable std::condition_variable finishedChanged;
    mutable std::mutex noteMutex;
    std::string noteText;
};
