#pragma once

#include "device/controller/Bootloader.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class BootableDuplexStreamDevice;

// Boots a unit with a device image: pulses the boot line, sends every image byte b as the word b x 0x01010101 in
// steps of at most 0x80000 image bytes, then releases the line. A boot is finished only once every byte of the image
// has reached the transport: a step the transport takes in part is completed, and a step it refuses ends the boot
// with an error instead.
class HIL1Bootloader : public Bootloader {
public:
    static constexpr std::size_t kStepBytes = 0x80000;
    // The largest image a unit takes; anything bigger is no image of ours.
    static constexpr std::int64_t kMaxImageBytes = std::int64_t{64} << 20;

    // Why the file at the path cannot be booted (missing, unreadable, empty or too large), in words for the user;
    // empty when it can. Looks at the file only, so a caller can refuse an image before it changes anything.
    static std::string imageFault(const std::string& path);

    explicit HIL1Bootloader(BootableDuplexStreamDevice* device);

    // Throws std::runtime_error when no path is set or the file is not bootable (imageFault); the boot line is then
    // left alone.
    void start() override;
    void stop() override;
    bool started() override { return isStarted.load(); }
    // Fraction of the image sent while a boot is started, otherwise 0.
    double getProgress() override;
    bool bootFinished() override { return isFinished.load(); }
    void periodicTask() override;
    void setBinaryUrl(const std::string& url) override { binaryUrl = url; }
    bool failed() override { return hasFailed.load(); }
    std::string getError() override;

private:
    // Hands the whole buffer to the transport; false when the transport stops taking bytes.
    bool writeFully(const std::vector<std::uint8_t>& words, std::uint64_t& accepted);
    void fail(const std::string& message);

    std::string binaryUrl;
    BootableDuplexStreamDevice* device;
    std::vector<std::uint8_t> image;
    std::atomic<std::uint64_t> sentBytes{0};
    std::atomic<std::uint64_t> imageSize{0};
    std::atomic<bool> isStarted{false};
    std::atomic<bool> isFinished{false};
    std::atomic<bool> hasFailed{false};
    std::mutex errorMutex;
    std::string error;
};
