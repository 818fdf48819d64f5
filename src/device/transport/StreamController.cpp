/*
 * Passes bytes between three threads, with a separate mutex for each direction. Output goes from
 * writeToStream into a deque, from which writeTask sends chunks and removes only what the device
 * accepted. Input goes from readTask into the ring, and parseTask is woken to hand it to the
 * parser. Neither mutex is held during a device call or while parsing, so a slow link does not
 * block the queuing threads.
 */
#include "device/transport/StreamController.h"

#include "core/Logger.h"
#include "device/protocol/StreamParser.h"
#include "device/transport/DuplexStreamDevice.h"

#include <algorithm>

StreamController::StreamController(DuplexStreamDevice* device, StreamParser* parser, std::uint64_t fifoCapacity)
    : device(device), parser(parser), fifo(fifoCapacity) {}

void StreamController::writeToStream(const std::vector<std::uint8_t>& bytes) {
    if (device->linkBroken()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        outputQueue.insert(outputQueue.end(), bytes.begin(), bytes.end());
        ostrel::log << ostrel::DEBUG << "Wrote " << bytes.size() << " bytes to output buffer" << std::endl;
    }
    // Called after the mutex is released, so the listener may use the queue itself without
    // deadlock.
    if (outputListener) {
        outputListener();
    }
}

std::size_t StreamController::writeTask() {
    std::vector<std::uint8_t> chunk;
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        if (outputQueue.empty()) {
            return 0;
        }
        const std::size_t n = std::min(outputQueue.size(), kMaxWriteChunk);
        // Copied, not removed: if the device takes 1000 of 4096 bytes, the other 3096 are still
        // queued in order.
        chunk.assign(outputQueue.begin(), outputQueue.begin() + static_cast<std::ptrdiff_t>(n));
    }
    const std::size_t size = chunk.size();
    const unsigned long accepted = std::min<unsigned long>(device->write(std::move(chunk)), size);
    std::lock_guard<std::mutex> guard(queueMutex);
    // Relies on the chunk still being at the front. Appending meanwhile is fine, but discardOutput
    // must not run between the copy and this erase.
    outputQueue.erase(outputQueue.begin(), outputQueue.begin() + static_cast<std::ptrdiff_t>(accepted));
    return accepted;
}

std::uint64_t StreamController::readTask() {
    const StreamReadBuffer& result = device->read();
    const std::uint64_t n = std::min<std::uint64_t>(result.size, result.data.size());
    const std::uint64_t fill = fifo.append(result.data.data(), n);
    if (n != 0) {
        // Taken and released, so that a parse thread between its look at the ring and its wait cannot miss the news.
        { std::lock_guard<std::mutex> guard(inputMutex); }
        inputArrived.notify_one();
    }
    maxFill = std::max(maxFill, fill);
    const auto now = clock();
    const auto wholeSeconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastFifoReport).count() / 1000000000LL;
    if (static_cast<double>(wholeSeconds) >= fifoReportPeriod) {
        // An idle link's line would only repeat itself.
        if (lastReportedFill != maxFill) {
            ostrel::log << ostrel::INFO << "Fifo usage: " << maxFill << " bytes" << std::endl;
            lastReportedFill = maxFill;
        }
        lastFifoReport = now;
        // Each period finds its own peak, so the next one starts from nothing.
        maxFill = 0;
    }
    return n;
}

void StreamController::parseTask() {
    {
        std::unique_lock<std::mutex> lock(inputMutex);
        // The condition is tested before sleeping and after each wake-up, so bytes already in the
        // ring cause no wait and a spurious wake-up does not end it.
        inputArrived.wait_for(lock, kParseWait, [this] { return stopping || fifo.usage() != 0; });
    }
    parser->readFifo(fifo);
    parser->parse();
}

void StreamController::stopWaiting() {
    {
        std::lock_guard<std::mutex> guard(inputMutex);
        // Set under the mutex, so that a parse thread about to sleep cannot miss it. It is not
        // reset, so later parseTask calls do not wait.
        stopping = true;
    }
    inputArrived.notify_all();
}

std::size_t StreamController::discardOutput() {
    std::lock_guard<std::mutex> guard(queueMutex);
    const std::size_t dropped = outputQueue.size();
    outputQueue.clear();
    return dropped;
}

std::size_t StreamController::queuedBytes() {
    std::lock_guard<std::mutex> guard(queueMutex);
    return outputQueue.size();
}

bool StreamController::linkBroken() const {
    return device->linkBroken();
}
