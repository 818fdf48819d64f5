/*
 * Fills one in-memory capture of several signals, bounded by a time span and a sample count.
 * configure checks the settings, reserves the vectors and swaps them in; addSample then appends
 * until a sample falls outside either bound, and takeBuffer hands the result over. One lock guards
 * the buffer, its settings and the completion state together, so a sample is judged by the
 * settings its buffer was built for. Taking the buffer leaves the settings, completion flag and
 * end reason readable until the next configure.
 */
#include "device/scope/MultiSignalBufferController.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <utility>

namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;

} // namespace

std::uint64_t MultiSignalBufferController::reservedBytes(std::uint64_t maxSamples, std::size_t signalCount) {
    const std::uint64_t vectors = static_cast<std::uint64_t>(signalCount) + 1;
    // Dividing keeps the test itself from overflowing, and a zero sample count must not reach the
    // division. A product too large for 64 bits becomes the largest value, which
    // checkConfiguration refuses as over budget. For example, 1,000,000 samples of 3 signals need
    // 4 vectors, or 32,000,000 bytes.
    if (maxSamples != 0 && vectors > std::numeric_limits<std::uint64_t>::max() / 8 / maxSamples) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return 8 * maxSamples * vectors;
}

std::string MultiSignalBufferController::checkConfiguration(const MultiSignalBufferConfiguration& configuration) {
    if (!std::isfinite(configuration.duration) || configuration.duration <= 0.0) {
        return "Scope capture refused: the time span must be a number of seconds greater than zero.";
    }
    if (configuration.signals.size() > kMaxSignals) {
        return "Scope capture refused: " + std::to_string(configuration.signals.size()) +
               " signals are enabled, but the unit streams at most " + std::to_string(kMaxSignals) +
               " at a time. Enable fewer signals in the log setup.";
    }
    if (configuration.decimation > kMaxDecimation) {
        return "Scope capture refused: the sample rate 1/2^" + std::to_string(configuration.decimation) +
               " is not supported.";
    }
    // The checks above come first so that the sample count is computed only from a finite,
    // positive span and a supported exponent. With 14 signals there are 15 vectors, so the budget
    // of 2^30 bytes admits at most 8,947,848 samples.
    const std::uint64_t samples = captureMaxSamples(configuration.duration, configuration.decimation);
    const std::uint64_t bytes = reservedBytes(samples, configuration.signals.size());
    if (bytes > kMemoryBudget) {
        std::ostringstream message;
        message.precision(0);
        message << std::fixed << "Scope capture refused: " << samples << " samples of " << configuration.signals.size()
                << " signals would need " << static_cast<double>(bytes) / kMebibyte << " MiB, more than the "
                << static_cast<double>(kMemoryBudget) / kMebibyte
                << " MiB allowed. Shorten the time span, lower the rate or capture fewer signals.";
        return message.str();
    }
    return {};
}

MultiSignalBufferController::MultiSignalBufferController() = default;

std::string MultiSignalBufferController::configure(const MultiSignalBufferConfiguration& newConfiguration) {
    std::string refusal = checkConfiguration(newConfiguration);
    if (!refusal.empty()) {
        return refusal;
    }
    MultiSignalBufferConfiguration settings = newConfiguration;
    settings.sampleRate = captureSampleRate(settings.decimation);
    const std::uint64_t samples = captureMaxSamples(settings.duration, settings.decimation);

    // Reserved in full here, so that the parse thread only appends.
    auto fresh = std::make_unique<TimedMultiSignalBuffer>();
    try {
        fresh->times.reserve(samples);
        fresh->values.resize(settings.signals.size());
        for (std::vector<double>& values : fresh->values) {
            values.reserve(samples);
        }
    } catch (const std::bad_alloc&) {
        return "Scope capture refused: there is not enough memory for " + std::to_string(samples) + " samples of " +
               std::to_string(settings.signals.size()) + " signals.";
    }

    std::unique_ptr<TimedMultiSignalBuffer> old;
    {
        // Buffer, limits and flags change in one locked step, so addSample cannot pair the new
        // buffer with the old signal count or completion flag.
        std::lock_guard<Spinlock> guard(lock);
        old = std::exchange(buffer, std::move(fresh));
        complete = false;
        endReason.clear();
        maxSamples = samples;
        configuration = std::move(settings);
    }
    // The old capture is freed outside the lock.
    return {};
}

MultiSignalBufferController::SampleResult MultiSignalBufferController::addSample(const TimedMultiSignalSample& sample) {
    std::lock_guard<Spinlock> guard(lock);
    // Tested before the buffer, so a finished capture answers AlreadyComplete even after
    // takeBuffer has emptied it.
    if (complete) {
        return SampleResult::AlreadyComplete;
    }
    if (!buffer || sample.values.size() != configuration.signals.size()) {
        return SampleResult::Ignored;
    }
    // The span counts from the first stored sample, whose own difference is 0. With a duration of
    // 2.0 and a first time of 5.0, a sample at 7.0 is still stored and one at 7.5 ends the
    // capture. The count limit keeps push_back within the reserved capacity, so nothing is
    // reallocated under the lock.
    const double first = buffer->times.empty() ? sample.time : buffer->times.front();
    if (sample.time - first > configuration.duration || buffer->times.size() >= maxSamples) {
        complete = true;
        return SampleResult::Completed;
    }
    for (std::size_t i = 0; i < sample.values.size(); ++i) {
        buffer->values[i].push_back(sample.values[i]);
    }
    buffer->times.push_back(sample.time);
    return SampleResult::Stored;
}

bool MultiSignalBufferController::isComplete() const {
    std::lock_guard<Spinlock> guard(lock);
    return complete;
}

std::uint64_t MultiSignalBufferController::getMaxSamples() const {
    std::lock_guard<Spinlock> guard(lock);
    return maxSamples;
}

MultiSignalBufferConfiguration MultiSignalBufferController::getConfiguration() const {
    std::lock_guard<Spinlock> guard(lock);
    return configuration;
}

std::size_t MultiSignalBufferController::storedSamples() const {
    std::lock_guard<Spinlock> guard(lock);
    return buffer ? buffer->times.size() : 0;
}

double MultiSignalBufferController::progress() const {
    std::lock_guard<Spinlock> guard(lock);
    // The negated comparison also catches a NaN duration, which "<= 0.0" would let through to the
    // division.
    if (!buffer || buffer->times.empty() || !(configuration.duration > 0.0)) {
        return 0.0;
    }
    return (buffer->times.back() - buffer->times.front()) / configuration.duration;
}

std::unique_ptr<TimedMultiSignalBuffer> MultiSignalBufferController::takeBuffer() {
    std::lock_guard<Spinlock> guard(lock);
    // Moving leaves buffer null, so later samples of an unfinished capture are ignored, and
    // storedSamples and progress return 0.
    return std::move(buffer);
}

void MultiSignalBufferController::setEndReason(const std::string& reason) {
    std::lock_guard<Spinlock> guard(lock);
    if (endReason.empty()) {
        endReason = reason;
    }
}

std::string MultiSignalBufferController::getEndReason() const {
    std::lock_guard<Spinlock> guard(lock);
    return endReason;
}
