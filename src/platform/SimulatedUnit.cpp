/*
 * Keeps the registers and the output queue of a simulated device and links them to the host's byte
 * stream. Incoming bytes go first to the takeHostBytes hook and, if it declines them, through the
 * decoder into registers_, with a read-back queued for each write. Read-backs, samples and raw
 * bytes all enter output_ through appendOutputLocked, which decides whether they fit. Public calls
 * that touch shared state lock mutex_ and hand over to Locked helpers; the mutex is not recursive,
 * so a hook must not call back into them.
 */
#include "platform/SimulatedUnit.h"

#include "core/Logger.h"

#include <algorithm>

namespace ostrel::platform {

SimulatedUnit::SimulatedUnit(std::string serialNumber) : serialNumber_(std::move(serialNumber)) {}

void SimulatedUnit::receive(const std::uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (size == 0 || takeHostBytes(data, size)) {
        return;
    }
    // decoded_ is a scratch list kept to reuse its memory. The decoder only appends, so without
    // the clear old writes would be applied again.
    decoded_.clear();
    decoder_.feed(data, size, decoded_);
    for (const Register& reg : decoded_) {
        // The order matters to registerWritten: it already sees the new value, and whatever it
        // sends lands behind the read-back.
        registers_[reg.address] = reg.value;
        writes_.push_back(reg);
        emitReadBackLocked(reg);
        registerWritten(reg);
    }
}

void SimulatedUnit::setBootLine(bool high) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Passes on edges only. A repeated high would otherwise make a derived unit start its boot
    // over.
    if (high == bootLine_) {
        return;
    }
    bootLine_ = high;
    bootLineChanged(high);
}

std::size_t SimulatedUnit::takeOutput(std::uint8_t* dst, std::size_t max) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Has to come before the size is taken, so that samples due by now go out with this call. The
    // cut at max ignores frame borders, and the rest of a frame follows in the next call.
    produce();
    const std::size_t n = std::min(max, output_.size());
    std::copy_n(output_.begin(), n, dst);
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::size_t SimulatedUnit::moveOutput(std::deque<std::uint8_t>& wire, std::size_t max) {
    std::lock_guard<std::mutex> guard(mutex_);
    produce();
    const std::size_t n = std::min(max, output_.size());
    const auto end = output_.begin() + static_cast<std::ptrdiff_t>(n);
    wire.insert(wire.end(), output_.begin(), end);
    output_.erase(output_.begin(), end);
    return n;
}

void SimulatedUnit::setOutputCapacity(std::size_t bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The floor of 4104 bytes keeps outputCapacity_ - kReadBackReserve in appendOutputLocked from
    // wrapping below zero; it leaves 8 bytes for output other than read-backs.
    outputCapacity_ = std::max(bytes, kReadBackReserve + 8);
}

std::size_t SimulatedUnit::outputCapacity() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return outputCapacity_;
}

std::uint64_t SimulatedUnit::droppedSampleFrames() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return droppedSampleFrames_;
}

std::uint64_t SimulatedUnit::droppedReadBacks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return droppedReadBacks_;
}

std::uint64_t SimulatedUnit::droppedBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return droppedBytes_;
}

// Does not call produce, so samples that are due but not yet generated are missing from the count.
std::size_t SimulatedUnit::pendingOutput() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return output_.size();
}

// Tells a register never set (no value) from one that holds 0, which registerLocked does not.
std::optional<std::uint32_t> SimulatedUnit::registerValue(std::uint32_t address) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = registers_.find(address);
    if (it == registers_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::map<std::uint32_t, std::uint32_t> SimulatedUnit::registers() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return registers_;
}

std::vector<Register> SimulatedUnit::writesReceived() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return writes_;
}

std::uint64_t SimulatedUnit::rejectedWords() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return decoder_.rejectedWords();
}

bool SimulatedUnit::bootLine() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return bootLine_;
}

// Skips registerWritten and the list of received writes, so setting a control register here does
// not trigger what a host write would.
void SimulatedUnit::setRegister(const Register& reg) {
    std::lock_guard<std::mutex> guard(mutex_);
    registers_[reg.address] = reg.value;
}

void SimulatedUnit::emitReadBack(const Register& reg) {
    std::lock_guard<std::mutex> guard(mutex_);
    emitReadBackLocked(reg);
}

void SimulatedUnit::emitReadBackLocked(const Register& reg) {
    const auto frame = makeReadBackFrame(reg);
    appendOutputLocked(frame.data(), frame.size(), OutputKind::ReadBack);
}

void SimulatedUnit::emitSampleFrame(std::uint8_t listId, const std::vector<std::uint32_t>& values) {
    std::lock_guard<std::mutex> guard(mutex_);
    appendSampleFrameLocked(listId, values);
}

// Reads all values under one lock, so no host write can fall between two slots. Unknown addresses
// read as 0.
void SimulatedUnit::emitRegisterSample(std::uint8_t listId, const std::vector<std::uint32_t>& addresses) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::uint32_t> values;
    values.reserve(addresses.size());
    for (std::uint32_t address : addresses) {
        values.push_back(registerLocked(address));
    }
    appendSampleFrameLocked(listId, values);
}

void SimulatedUnit::emitBytes(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    appendOutputLocked(bytes.data(), bytes.size(), OutputKind::Raw);
}

bool SimulatedUnit::appendOutputLocked(const std::uint8_t* data, std::size_t size, OutputKind kind) {
    // With the default capacity of 1048576 bytes, samples and raw bytes stop at 1044480 and
    // read-backs may fill the rest.
    const std::size_t limit = kind == OutputKind::ReadBack ? outputCapacity_ : outputCapacity_ - kReadBackReserve;
    if (output_.size() + size <= limit) {
        output_.insert(output_.end(), data, data + size);
        return true;
    }
    if (kind == OutputKind::SampleFrame) {
        ++droppedSampleFrames_;
    } else if (kind == OutputKind::ReadBack) {
        ++droppedReadBacks_;
    }
    // Raw output has no frame counter of its own and shows up only in the byte total and the next
    // warning.
    droppedBytes_ += size;
    ++unreportedDrops_;
    reportDropsLocked();
    return false;
}

// Runs only when something is dropped. Drops within a second of the last warning add up in
// unreportedDrops_ and wait for the first later drop, so the end of a burst can stay unlogged.
void SimulatedUnit::reportDropsLocked() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDropReport_ < std::chrono::seconds(1)) {
        return;
    }
    ostrel::log << ostrel::WARNING << "Simulated unit " << serialNumber_
                << ": the host is not reading; its output FIFO of " << outputCapacity_ << " bytes is full and "
                << unreportedDrops_ << " frames were dropped (in all " << droppedSampleFrames_ << " sample frames, "
                << droppedReadBacks_ << " read-backs)" << std::endl;
    lastDropReport_ = now;
    unreportedDrops_ = 0;
}

std::uint32_t SimulatedUnit::registerLocked(std::uint32_t address) const {
    const auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

bool SimulatedUnit::appendSampleFrameLocked(std::uint8_t listId, const std::vector<std::uint32_t>& values) {
    // The sequence number advances even if the frame is then dropped, so the host can see the gap.
    const auto frame = makeSampleFrame(listId, values, sampleSequence_++);
    return appendOutputLocked(frame.data(), frame.size(), OutputKind::SampleFrame);
}

} // namespace ostrel::platform
