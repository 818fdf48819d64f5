/*
 * Checks a device image, loads it whole into memory and feeds it to the transport in steps. start
 * does the checks and raises the boot line; after that each periodicTask call sends one step,
 * until the last one releases the line and marks the boot finished. A refused step goes through
 * fail, which ends the boot and keeps the reason. Progress and outcome are atomics and the error
 * text has its own mutex, so other threads can ask while a boot runs.
 */
#include "device/controller/HIL1Bootloader.h"

#include "core/Logger.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileReading.h"
#include "device/transport/BootableDuplexStreamDevice.h"

#include <algorithm>
#include <stdexcept>

HIL1Bootloader::HIL1Bootloader(BootableDuplexStreamDevice* device) : device(device) {}

void HIL1Bootloader::start() {
    if (binaryUrl.empty()) {
        throw std::runtime_error("Binary URL not set");
    }
    if (const std::string fault = imageFault(binaryUrl); !fault.empty()) {
        throw std::runtime_error(fault);
    }
    std::vector<std::uint8_t> bytes;
    if (const ReadResult read = ostrel::file_reading::readBytes(binaryUrl, bytes); !read.ok()) {
        throw std::runtime_error("Failed to open file: " + read.reason());
    }
    if (bytes.empty()) {
        // Emptied since it was looked at: it would leave the unit waiting in its boot mode with nothing to run.
        throw std::runtime_error("the device image is empty: " + binaryUrl);
    }
    image = std::move(bytes);
    imageSize = image.size();
    sentBytes = 0;
    hasFailed = false;
    {
        std::lock_guard<std::mutex> guard(errorMutex);
        error.clear();
    }
    isFinished = false;
    isStarted = true;
    device->startBoot();
}

std::string HIL1Bootloader::imageFault(const std::string& path) {
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(path, exists); !looked.ok()) {
        return "the device image cannot be looked at (" + looked.reason() + "): " + path;
    }
    if (path.empty() || !exists) {
        return "no device image at " + path;
    }
    std::int64_t size = -1;
    if (!ostrel::file_reading::measure(path, size).ok()) {
        return "the device image cannot be read: " + path;
    }
    if (size == 0) {
        return "the device image is empty: " + path;
    }
    // An image of exactly 64 MiB (67108864 bytes) still passes.
    if (size > kMaxImageBytes) {
        return "the device image is larger than a unit takes (" + std::to_string(size) + " bytes, at most " +
               std::to_string(kMaxImageBytes) + "): " + path;
    }
    return {};
}

void HIL1Bootloader::stop() {
    // After a failed boot isStarted is already false, so stopping again does not touch the line.
    if (isStarted) {
        device->endBoot();
        isStarted = false;
    }
}

double HIL1Bootloader::getProgress() {
    if (!isStarted) {
        return 0.0;
    }
    const std::uint64_t size = imageSize.load();
    return size == 0 ? 0.0 : static_cast<double>(sentBytes.load()) / static_cast<double>(size);
}

void HIL1Bootloader::periodicTask() {
    const std::uint64_t sent = sentBytes.load();
    if (!isStarted || isFinished || sent >= image.size()) {
        return;
    }
    // An image of 0x90000 bytes goes out in two steps, 0x80000 and then 0x10000 image bytes, which
    // are 0x200000 and 0x40000 bytes on the stream.
    const std::size_t length = std::min<std::size_t>(image.size() - sent, kStepBytes);
    std::vector<std::uint8_t> words(4 * length);
    for (std::size_t i = 0; i < length; ++i) {
        std::fill_n(words.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, image[sent + i]);
    }
    std::uint64_t accepted = 0;
    if (!writeFully(words, accepted)) {
        // Both figures count stream bytes, four to an image byte: the whole steps sent before,
        // plus what this one got through.
        fail("Boot failed: the unit took " + std::to_string(4 * sent + accepted) + " of " +
             std::to_string(4 * image.size()) + " bytes of the boot stream");
        return;
    }
    sentBytes = sent + length;
    if (sent + length >= image.size()) {
        // isStarted stays true here, because the controller recognises a delivered image by
        // started and finished together.
        device->endBoot();
        isFinished = true;
    }
}

bool HIL1Bootloader::writeFully(const std::vector<std::uint8_t>& words, std::uint64_t& accepted) {
    accepted = 0;
    while (accepted < words.size()) {
        std::vector<std::uint8_t> rest(words.begin() + static_cast<std::ptrdiff_t>(accepted), words.end());
        const unsigned long n = device->write(std::move(rest));
        if (n == 0) {
            return false;
        }
        // The cap keeps `accepted` within the buffer even if the transport reports more than it
        // was given.
        accepted += std::min<std::uint64_t>(n, words.size() - accepted);
    }
    return true;
}

void HIL1Bootloader::fail(const std::string& message) {
    ostrel::log << ostrel::ERROR << message << std::endl;
    {
        std::lock_guard<std::mutex> guard(errorMutex);
        error = message;
    }
    // Set after the text, so that whoever sees failed() also finds the reason in getError().
    hasFailed = true;
    device->endBoot();
    isStarted = false;
}

std::string HIL1Bootloader::getError() {
    std::lock_guard<std::mutex> guard(errorMutex);
    return error;
}
