#pragma once

#include "platform/Ft60xDriver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Lists the FT60x bridges on the bus from a thread of its own and publishes their serial numbers; it opens nothing.
// Device discovery reads the published list on the GUI thread and keeps, next to it, the list it handled last.
//
// A listing that fails publishes nothing: the previous list stays in force, so a hiccup of the bus never looks like
// every unit being unplugged (which would tear down running recordings and captures).
class FT601PlugManager {
public:
    static constexpr std::int32_t kDefaultPeriodMs = 5000;

    // Takes `d3xxMutex` around every enumeration. The thread does not run until `start`.
    FT601PlugManager(std::mutex& d3xxMutex, ostrel::platform::Ft60xDriver& driver, std::int32_t periodMs);
    // Stops and joins the thread.
    ~FT601PlugManager();

    FT601PlugManager(const FT601PlugManager&) = delete;
    FT601PlugManager& operator=(const FT601PlugManager&) = delete;

    // Starts the polling thread on `backgroundTask`; nothing when it runs already.
    void start();
    // Ends the thread at the end of its current enumeration (a pending pause is cut short) and joins it.
    void stop();

    // The body of the polling thread: enumerate, publish, pause, until stopped.
    void backgroundTask();
    // One enumeration. The list is published only when the listing succeeded; returns whether it did.
    bool enumerate();

    // What the last successful enumeration found.
    struct Listing {
        // Serial numbers in the driver's order.
        std::vector<std::string> plugged;
        // Those of them whose bridge nobody had open.
        std::vector<std::string> unopened;
        // The number of the enumeration (see getEnumerationsStarted); 0 before the first.
        std::uint64_t number = 0;
    };

    // A copy of the serial numbers of the last successful enumeration, in the driver's order.
    std::vector<std::string> getPluggedSerials() const;
    Listing getListing() const;
    // How many enumerations have begun. A listing numbered above a value read after some event was taken after it.
    std::uint64_t getEnumerationsStarted() const { return enumerationsStarted.load(); }
    // How many enumerations have completed (failed ones included).
    std::uint64_t getEnumerationCount() const { return enumerations.load(); }

    // Runs `visit` on the published list and the list discovery handled last, under the list mutex, so that a
    // reader compares and replaces the handled list in one step.
    void visitLists(
        const std::function<void(const std::vector<std::string>& plugged, std::vector<std::string>& known)>& visit);

private:
    std::vector<std::string> pluggedSerials;
    std::vector<std::string> unopenedSerials;
    std::uint64_t listingNumber = 0;
    std::atomic<std::uint64_t> enumerationsStarted{0};
    std::vector<std::string> knownSerials;
    std::mutex* d3xxMutex;
    mutable std::mutex listMutex;
    std::thread pollThread;
    std::atomic<bool> stopRequested{false};
    std::int32_t periodMs;

    ostrel::platform::Ft60xDriver& driver;
    std::atomic<std::uint64_t> enumerations{0};
    std::mutex sleepMutex;
    std::condition_variable sleepWake;
};
