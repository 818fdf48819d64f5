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
    std::lock_guard<std::mutex> guard(queueMutex);
    outputQueue.insert(outputQueue.end(), bytes.begin(), bytes.end());
    ostrel::log << ostrel::DEBUG << "Wrote " << bytes.size() << " bytes to output buffer" << std::endl;
}

void StreamController::writeTask() {
    std::vector<std::uint8_t> chunk;
    {
        std::lock_guard<std::mutex> guard(queueMutex);
        if (outputQueue.empty()) {
            return;
        }
        const std::size_t n = std::min(outputQueue.size(), kMaxWriteChunk);
        chunk.assign(outputQueue.begin(), outputQueue.begin() + static_cast<std::ptrdiff_t>(n));
    }
    const std::size_t size = chunk.size();
    const unsigned long accepted = std::min<unsigned long>(device->write(std::move(chunk)), size);
    std::lock_guard<std::mutex> guard(queueMutex);
    outputQueue.erase(outputQueue.begin(), outputQueue.begin() + static_cast<std::ptrdiff_t>(accepted));
}

std::uint64_t StreamController::readTask() {
    const StreamReadBuffer& result = device->read();
    const std::uint64_t n = std::min<std::uint64_t>(result.size, result.data.size());
    const std::uint64_t fill = fifo.append(result.data.data(), n);
    maxFill = std::max(maxFill, fill);
    const auto now = std::chrono::steady_clock::now();
    const auto wholeSeconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastFifoReport).count() / 1000000000LL;
    if (static_cast<double>(wholeSeconds) >= fifoReportPeriod) {
        ostrel::log << ostrel::INFO << "Fifo usage: " << maxFill << " bytes" << std::endl;
        lastFifoReport = now;
        maxFill = 0;
    }
    return n;
}

void StreamController::parseTask() {
    parser->readFifo(fifo);
    parser->parse();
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
