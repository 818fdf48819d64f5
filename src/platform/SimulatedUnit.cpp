#include "platform/SimulatedUnit.h"

#include <algorithm>

namespace ostrel::platform {

SimulatedUnit::SimulatedUnit(std::string serialNumber) : serialNumber_(std::move(serialNumber)) {}

void SimulatedUnit::receive(const std::uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (size == 0 || takeHostBytes(data, size)) {
        return;
    }
    decoded_.clear();
    decoder_.feed(data, size, decoded_);
    for (const Register& reg : decoded_) {
        registers_[reg.address] = reg.value;
        writes_.push_back(reg);
        const auto frame = makeReadBackFrame(reg);
        appendOutputLocked(frame.data(), frame.size());
        registerWritten(reg);
    }
}

void SimulatedUnit::setBootLine(bool high) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (high == bootLine_) {
        return;
    }
    bootLine_ = high;
    bootLineChanged(high);
}

std::size_t SimulatedUnit::takeOutput(std::uint8_t* dst, std::size_t max) {
    std::lock_guard<std::mutex> guard(mutex_);
    produce();
    const std::size_t n = std::min(max, output_.size());
    std::copy_n(output_.begin(), n, dst);
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::size_t SimulatedUnit::pendingOutput() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return output_.size();
}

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

void SimulatedUnit::setRegister(const Register& reg) {
    std::lock_guard<std::mutex> guard(mutex_);
    registers_[reg.address] = reg.value;
}

void SimulatedUnit::emitReadBack(const Register& reg) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto frame = makeReadBackFrame(reg);
    appendOutputLocked(frame.data(), frame.size());
}

void SimulatedUnit::emitSampleFrame(std::uint8_t listId, const std::vector<std::uint32_t>& values) {
    std::lock_guard<std::mutex> guard(mutex_);
    appendSampleFrameLocked(listId, values);
}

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
    appendOutputLocked(bytes.data(), bytes.size());
}

void SimulatedUnit::appendOutputLocked(const std::uint8_t* data, std::size_t size) {
    output_.insert(output_.end(), data, data + size);
}

std::uint32_t SimulatedUnit::registerLocked(std::uint32_t address) const {
    const auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

void SimulatedUnit::appendSampleFrameLocked(std::uint8_t listId, const std::vector<std::uint32_t>& values) {
    const auto frame = makeSampleFrame(listId, values, sampleSequence_++);
    appendOutputLocked(frame.data(), frame.size());
}

} // namespace ostrel::platform
