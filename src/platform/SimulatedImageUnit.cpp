/*
 * Plays a device that boots from an image and then streams samples computed from it. The boot
 * line's rise opens reception, host bytes gather in imageBytes_, and the fall decodes them and
 * ends in Booted or Refused. Once booted, the unit lets bytes through to the base class, whose
 * decoded writes come back through registerWritten to control the time counter and the read list.
 * advanceLocked turns wall time into ticks and sends the samples that fall due. The hooks and the
 * Locked methods run with mutex_ already held and must not take it again.
 */
#include "platform/SimulatedImageUnit.h"

#include "platform/BootStatus.h"

#include <algorithm>
#include <functional>

namespace ostrel::platform {

namespace {
// Bit 24 of the read-back configuration word, just above the period field in bits 8 to 23; a word
// without it stops the stream.
constexpr std::uint32_t kStartBit = 0x1000000;
} // namespace

// The line starts low, so its low time counts from construction. Members initialize in declaration
// order: wallClock_ must stay declared before lowSince_, or an unset function would be called.
SimulatedImageUnit::SimulatedImageUnit(std::string serialNumber, Clock clock)
    : SimulatedUnit(std::move(serialNumber)), clock_(clock), wallClock_([] { return SteadyClock::now(); }),
      lowSince_(wallClock_()), lastWall_(lowSince_) {}

// Both reference times are taken again from the new clock, because a difference between time
// points of two clocks means nothing.
void SimulatedImageUnit::setWallClock(WallClock wallClock) {
    std::lock_guard<std::mutex> guard(mutex_);
    wallClock_ = std::move(wallClock);
    lowSince_ = wallClock_();
    lastWall_ = lowSince_;
}

std::uint64_t SimulatedImageUnit::samplesSent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return samplesSent_;
}

// --- for tests ---------------------------------------------------------------------------------------------------

void SimulatedImageUnit::advance(std::chrono::nanoseconds wallTime) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A negative duration cast to unsigned would become a huge step forward.
    if (wallTime.count() > 0) {
        advanceLocked(static_cast<std::uint64_t>(wallTime.count()));
    }
}

void SimulatedImageUnit::setBootTiming(std::chrono::milliseconds minimumLow, std::chrono::milliseconds settle) {
    std::lock_guard<std::mutex> guard(mutex_);
    minimumLow_ = minimumLow;
    settle_ = settle;
}

SimulatedImageUnit::BootState SimulatedImageUnit::bootState() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return state_;
}

bool SimulatedImageUnit::running() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return running_;
}

bool SimulatedImageUnit::streaming() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return streaming_;
}

std::string SimulatedImageUnit::bootError() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return bootError_;
}

std::uint64_t SimulatedImageUnit::ticks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return ticks_;
}

std::optional<DeviceImage> SimulatedImageUnit::image() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return image_;
}

std::uint64_t SimulatedImageUnit::samplePeriod() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return streaming_ ? period_ : 0;
}

std::vector<std::uint32_t> SimulatedImageUnit::readListAddresses() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return slotAddresses_;
}

// --- booting -----------------------------------------------------------------------------------------------------

void SimulatedImageUnit::bootLineChanged(bool high) {
    const auto now = wallClock_();
    if (high) {
        // A rise discards the previous boot, even a good one. streaming_ has to go false together
        // with the image, since slotSignals_ keeps pointers obtained from it.
        state_ = BootState::Receiving;
        running_ = false;
        streaming_ = false;
        image_.reset();
        imageBytes_.clear();
        wordFill_ = 0;
        declaredLength_.reset();
        receiveFault_.clear();
        clearOutputLocked();
        risingAt_ = now;
        // With the default of 100 ms, 99 ms low is a fault and exactly 100 ms passes. The fault is
        // only noted here; the refusal follows when the line falls.
        if (now - lowSince_ < minimumLow_) {
            receiveFault_ = "the boot line was low for less than " + std::to_string(minimumLow_.count()) + " ms";
        }
        return;
    }
    lowSince_ = now;
    // A fall in another state just starts a new low period, so a booted unit keeps running.
    if (state_ == BootState::Receiving) {
        finishBootLocked();
    }
}

// Returns false only when booted, which hands the bytes to the frame decoder. While receiving, the
// first fault is kept and the rest of the stream is swallowed until the line falls.
bool SimulatedImageUnit::takeHostBytes(const std::uint8_t* data, std::size_t size) {
    if (state_ == BootState::Booted) {
        return false;
    }
    if (state_ != BootState::Receiving || !receiveFault_.empty()) {
        return true; // an unbooted unit does not listen
    }
    if (wallClock_() - risingAt_ < settle_) {
        receiveFault_ = "the image arrived before the unit was ready for it";
        return true;
    }
    for (std::size_t i = 0; i < size && receiveFault_.empty(); ++i) {
        // word_ and wordFill_ outlive the call, so a word may be split between writes: three bytes
        // now and one in the next call still make one image byte.
        word_[wordFill_++] = data[i];
        if (wordFill_ < 4) {
            continue;
        }
        wordFill_ = 0;
        if (word_[1] != word_[0] || word_[2] != word_[0] || word_[3] != word_[0]) {
            receiveFault_ = "a word of the boot stream is not four equal bytes";
            break;
        }
        imageBytes_.push_back(word_[0]);
        try {
            if (!declaredLength_ && imageBytes_.size() == DeviceImage::headerSize) {
                declaredLength_ = DeviceImage::declaredLength(imageBytes_);
            }
        } catch (const DeviceImageError& e) {
            receiveFault_ = e.what();
        }
        // Stops at the first byte too many, which bounds imageBytes_ by the announced length plus
        // one. A short image is not caught here and goes to decode as it is.
        if (declaredLength_ && imageBytes_.size() > *declaredLength_) {
            receiveFault_ = "the image is longer than its header announces";
        }
    }
    return true;
}

void SimulatedImageUnit::finishBootLocked() {
    std::string fault = receiveFault_;
    // One to three bytes left over mean a cut word; a fault found earlier takes precedence.
    if (fault.empty() && wordFill_ != 0) {
        fault = "the boot stream ended inside a word";
    }
    if (fault.empty()) {
        try {
            image_ = DeviceImage::decode(imageBytes_);
        } catch (const DeviceImageError& e) {
            fault = e.what();
        }
    }
    imageBytes_.clear();
    imageBytes_.shrink_to_fit();
    if (!fault.empty()) {
        image_.reset();
        state_ = BootState::Refused;
        bootError_ = fault;
        emitReadBackLocked(Register{kBootStatusAddress, kBootRefused});
        return;
    }
    // Registers now come from the image alone. Control registers start at zero, so the unit boots
    // neither running nor streaming.
    clearRegistersLocked();
    for (const ImageSignal& signal : image_->signals) {
        if (signal.kind == WaveformKind::Hold) {
            storeRegisterLocked(Register{signal.address, signal.params[0]});
        } else if (signal.kind == WaveformKind::Control) {
            storeRegisterLocked(Register{signal.address, 0});
        }
    }
    state_ = BootState::Booted;
    bootError_.clear();
    ticks_ = 0;
    wallRemainder_ = 0;
    lastWall_ = wallClock_();
    emitReadBackLocked(Register{kBootStatusAddress, kBootAccepted});
}

// --- running -----------------------------------------------------------------------------------------------------

std::uint32_t SimulatedImageUnit::controlRegisterLocked(ControlRole role) const {
    const std::optional<std::uint32_t> address = image_ ? image_->controlAddress(role) : std::nullopt;
    return address ? registerLocked(*address) : 0;
}

void SimulatedImageUnit::registerWritten(const Register& reg) {
    if (state_ != BootState::Booted) {
        return;
    }
    const ImageSignal* signal = image_->find(reg.address);
    if (signal == nullptr || signal->kind != WaveformKind::Control) {
        return;
    }
    // Settles the time up to now while running_ and streaming_ still hold their old values;
    // otherwise a stop would lose the ticks and samples due before it.
    catchUpLocked();
    switch (static_cast<ControlRole>(signal->params[0])) {
    case ControlRole::GlobalControl:
        // Bit 1 wins over bit 0: writing 3 clears the counter and leaves the unit stopped, and a
        // following 1 starts it from tick 0. nextSampleTick_ goes back too, or an active stream
        // would stay silent until the counter reached its old value.
        if ((reg.value & 2U) != 0) {
            ticks_ = 0;
            wallRemainder_ = 0;
            nextSampleTick_ = 0;
            running_ = false;
        } else {
            running_ = (reg.value & 1U) != 0;
        }
        lastWall_ = wallClock_();
        break;
    case ControlRole::ReadBackConfig:
        if ((reg.value & kStartBit) != 0) {
            startStreamingLocked(reg.value);
        } else {
            streaming_ = false;
        }
        break;
    default:
        break; // the speed is read when time moves; the slot addresses when a list starts
    }
}

// Reads the slot addresses once, so they must be written before the start word. For example,
// 0x1000913 asks for 3 slots on list 1 with a period field of 9, which gives 10 * (9 + 1) = 100
// ticks.
void SimulatedImageUnit::startStreamingLocked(std::uint32_t word) {
    const std::uint32_t count = word & 0x0F;
    listId_ = static_cast<std::uint8_t>((word >> 4) & 0x0F);
    period_ = kTicksPerSample * (static_cast<std::uint64_t>((word >> 8) & 0xFFFF) + 1);
    slotAddresses_.clear();
    slotSignals_.clear();
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        // Relies on the address roles being numbered in a row from ReadBackAddress0, for up to 15
        // slots.
        const auto role = static_cast<ControlRole>(static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + slot);
        const std::uint32_t address = controlRegisterLocked(role) & 0xFFFF;
        slotAddresses_.push_back(address);
        slotSignals_.push_back(image_->find(address));
    }
    values_.assign(count, 0);
    // Rounds up to a multiple of the period: with a period of 100, tick 250 gives 300 and tick 300
    // stays 300.
    nextSampleTick_ = (ticks_ + period_ - 1) / period_ * period_;
    streaming_ = true;
}

void SimulatedImageUnit::produce() {
    if (clock_ == Clock::RealTime) {
        catchUpLocked();
    }
}

void SimulatedImageUnit::catchUpLocked() {
    if (clock_ != Clock::RealTime) {
        return;
    }
    const auto now = wallClock_();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastWall_).count();
    // Moves on even if the unit is stopped, so stopped time is not counted later.
    lastWall_ = now;
    if (elapsed > 0) {
        advanceLocked(static_cast<std::uint64_t>(elapsed));
    }
}

void SimulatedImageUnit::advanceLocked(std::uint64_t wallNanoseconds) {
    if (state_ != BootState::Booted || !running_) {
        return;
    }
    // A low byte of 1 gives 20 ns per tick, so 50 ns make 2 ticks and the remaining 10 ns carry
    // over to the next step.
    const std::uint64_t divisor = (controlRegisterLocked(ControlRole::TimingControl) & 0xFF) + 1;
    const std::uint64_t wallPerTick = kNanosecondsPerTick * divisor;
    wallRemainder_ += wallNanoseconds;
    const std::uint64_t target = ticks_ + wallRemainder_ / wallPerTick;
    wallRemainder_ %= wallPerTick;
    if (streaming_ && nextSampleTick_ <= target) {
        // With the next sample at 100, a period of 100 and a target of 250, this gives 2: the
        // samples at 100 and 200.
        std::uint64_t count = (target - nextSampleTick_) / period_ + 1;
        if (clock_ == Clock::RealTime) {
            // What a link and a host can take; the newest samples are kept.
            const std::uint64_t budget =
                std::clamp<std::uint64_t>(wallNanoseconds / kRealTimeNanosecondsPerFrame, 1, kMaxFramesPerAdvance);
            // For 10000 ns at a period of 10 ticks from tick 0, 101 samples are due but the budget
            // is 10, so 91 are skipped and ticks 910 to 1000 are sent. Skipped samples use no
            // sequence number and do not count as dropped.
            if (count > budget) {
                nextSampleTick_ += (count - budget) * period_;
                count = budget;
            }
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            emitSampleLocked(nextSampleTick_);
            nextSampleTick_ += period_;
        }
    }
    ticks_ = target;
}

void SimulatedImageUnit::emitSampleLocked(std::uint64_t tick) {
    // Must use registerLocked: the base class's public registerValue would lock mutex_ a second
    // time.
    const std::function<std::uint32_t(std::uint32_t)> registerValue = [this](std::uint32_t address) {
        return registerLocked(address);
    };
    for (std::size_t slot = 0; slot < slotAddresses_.size(); ++slot) {
        const ImageSignal* signal = slotSignals_[slot];
        values_[slot] =
            signal != nullptr ? sampleSignal(*signal, tick, registerValue) : registerLocked(slotAddresses_[slot]);
    }
    if (appendSampleFrameLocked(listId_, values_)) {
        ++samplesSent_;
    }
}

} // namespace ostrel::platform
