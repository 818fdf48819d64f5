/*
 * Polls the driver for bridges on one thread and hands the result to readers on others. An
 * enumeration talks to the driver under the driver-wide mutex, releases it, then publishes under
 * the list mutex, so readers never wait for the bus. A third mutex serves only the pause between
 * enumerations, which stop cuts short.
 */
#include "device/discovery/FT601PlugManager.h"

#include "core/Logger.h"

#include <chrono>

using ostrel::platform::BridgeInfo;
using ostrel::platform::DriverStatus;

FT601PlugManager::FT601PlugManager(std::mutex& d3xxMutex, ostrel::platform::Ft60xDriver& driver, std::int32_t periodMs)
    : d3xxMutex(&d3xxMutex), periodMs(periodMs), driver(driver) {}

FT601PlugManager::~FT601PlugManager() {
    stop();
}

void FT601PlugManager::start() {
    if (pollThread.joinable()) {
        return;
    }
    // Cleared before the thread exists; left set by an earlier stop, it would end the loop at
    // once.
    stopRequested.store(false);
    pollThread = std::thread([this] { backgroundTask(); });
}

void FT601PlugManager::stop() {
    {
        // Setting the flag under the sleep mutex keeps it from falling between the thread's check
        // and its wait, where the wake-up would be lost and the join would last a whole period.
        std::lock_guard<std::mutex> guard(sleepMutex);
        stopRequested.store(true);
    }
    sleepWake.notify_all();
    // A second stop finds nothing to join, so the destructor may follow an explicit call.
    if (pollThread.joinable()) {
        pollThread.join();
    }
}

void FT601PlugManager::backgroundTask() {
    while (!stopRequested.load()) {
        enumerate();
        // With a period of zero or less the enumerations follow each other without a pause.
        if (periodMs > 0) {
            std::unique_lock<std::mutex> lock(sleepMutex);
            sleepWake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return stopRequested.load(); });
        }
    }
}

bool FT601PlugManager::enumerate() {
    std::vector<std::string> found;
    std::vector<std::string> unopened;
    bool listed = false;
    // The first enumeration gets number 1, which leaves 0 to mean that nothing has been published.
    std::uint64_t number = 0;
    {
        // Held across both driver calls, so that no other holder of this mutex can use the driver
        // between the count and the description.
        std::lock_guard<std::mutex> guard(*d3xxMutex);
        // Numbered under the driver-wide mutex, so that the numbers follow the order of the listings.
        number = enumerationsStarted.fetch_add(1) + 1;
        std::uint32_t count = 0;
        DriverStatus status = driver.countBridges(count);
        if (status != DriverStatus::Ok) {
            ostrel::log << ostrel::DEBUG << "FT601PlugManager: Failed to get device list. Error code: "
                        << ostrel::platform::statusCode(status) << std::endl;
        } else {
            ostrel::log << ostrel::DEBUG << "FT601PlugManager: Number of FT601 devices connected: " << count
                        << std::endl;
            // A count of zero is a success: empty lists are published, and discovery then sees
            // every unit as gone.
            listed = true;
            if (count != 0) {
                std::vector<BridgeInfo> records(count);
                status = driver.describeBridges(records.data(), count);
                if (status != DriverStatus::Ok) {
                    ostrel::log << ostrel::DEBUG << "FT601PlugManager: Failed to get device info. Error code: "
                                << ostrel::platform::statusCode(status) << std::endl;
                    // A count without its details is treated as a failed listing, so the previous
                    // lists stay.
                    listed = false;
                } else {
                    // The driver may report fewer entries than it counted, never more than we gave room for.
                    if (count > records.size()) {
                        count = static_cast<std::uint32_t>(records.size());
                    }
                    for (std::uint32_t i = 0; i < count; ++i) {
                        std::string serial = ostrel::platform::bridgeSerialNumber(records[i]);
                        if (!serial.empty()) {
                            ostrel::log << ostrel::DEBUG << serial << std::endl;
                            // The serial number is copied here before the line below moves it
                            // away.
                            if ((records[i].flags & ostrel::platform::kBridgeOpened) == 0) {
                                unopened.push_back(serial);
                            }
                            found.push_back(std::move(serial));
                        }
                    }
                }
            }
        }
    }
    if (listed) {
        std::lock_guard<std::mutex> guard(listMutex);
        // Never replaced by an older listing.
        if (number > listingNumber) {
            pluggedSerials = std::move(found);
            unopenedSerials = std::move(unopened);
            listingNumber = number;
        }
    }
    // Raised last, so whoever sees the count grow finds that enumeration's lists already
    // published. Failed listings count, as do those dropped for being older than the published
    // one.
    enumerations.fetch_add(1);
    return listed;
}

std::vector<std::string> FT601PlugManager::getPluggedSerials() const {
    std::lock_guard<std::mutex> guard(listMutex);
    return pluggedSerials;
}

// The lists and their number are copied under one lock, so they belong to the same enumeration.
FT601PlugManager::Listing FT601PlugManager::getListing() const {
    std::lock_guard<std::mutex> guard(listMutex);
    return Listing{pluggedSerials, unopenedSerials, listingNumber};
}

void FT601PlugManager::visitLists(
    const std::function<void(const std::vector<std::string>&, std::vector<std::string>&)>& visit) {
    // The list mutex is not recursive: the callback must not call getListing, getPluggedSerials or
    // visitLists.
    std::lock_guard<std::mutex> guard(listMutex);
    visit(pluggedSerials, knownSerials);
}
