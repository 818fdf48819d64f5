#pragma once

#include "model/parameters/Register.h"
#include "platform/UnitFrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::platform {

// The unit behind a simulated bridge, at the frame level of the register protocol: it decodes the host's
// register-write frames, keeps its registers, answers each write with a read-back frame and emits sample frames on
// demand. The bridge feeds it the host's bytes and the boot line and takes its output.
//
// Extension points for richer units (booting from an image, run and stop, streaming a read list) are the protected
// hooks; they are called with the unit's lock held and may use the protected helpers, which expect that lock held.
class SimulatedUnit {
public:
    explicit SimulatedUnit(std::string serialNumber);
    virtual ~SimulatedUnit() = default;

    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    const std::string& serialNumber() const { return serialNumber_; }

    // --- the bridge's side -----------------------------------------------------------------------------------
    // Bytes the host wrote on the write pipe.
    void receive(const std::uint8_t* data, std::size_t size);
    // The boot line (general-purpose output 0 of the bridge).
    void setBootLine(bool high);
    // Moves up to max bytes of the unit's output to dst; returns how many.
    std::size_t takeOutput(std::uint8_t* dst, std::size_t max);
    std::size_t pendingOutput() const;

    // --- for tests and for whoever drives the unit -----------------------------------------------------------
    std::optional<std::uint32_t> registerValue(std::uint32_t address) const;
    std::map<std::uint32_t, std::uint32_t> registers() const;
    // Every register write decoded so far, repeats included, in arrival order.
    std::vector<Register> writesReceived() const;
    // Words of the host's stream that did not start a valid frame.
    std::uint64_t rejectedWords() const;
    bool bootLine() const;
    // Sets a register from the unit's side (no read-back).
    void setRegister(const Register& reg);

    void emitReadBack(const Register& reg);
    // One sample frame for read list listId with the values in slot order.
    void emitSampleFrame(std::uint8_t listId, const std::vector<std::uint32_t>& values);
    // A sample frame of the current values of the given registers.
    void emitRegisterSample(std::uint8_t listId, const std::vector<std::uint32_t>& addresses);
    void emitBytes(const std::vector<std::uint8_t>& bytes);

protected:
    // Host bytes before frame decoding; return true to take them (e.g. while a boot image streams in).
    virtual bool takeHostBytes(const std::uint8_t* /*data*/, std::size_t /*size*/) { return false; }
    // After a decoded register write has been stored and read back.
    virtual void registerWritten(const Register& /*reg*/) {}
    virtual void bootLineChanged(bool /*high*/) {}
    // Before output is taken: a streaming unit appends what it produced since the last call.
    virtual void produce() {}

    // Helpers for the hooks (lock held).
    void appendOutputLocked(const std::uint8_t* data, std::size_t size);
    void storeRegisterLocked(const Register& reg) { registers_[reg.address] = reg.value; }
    std::uint32_t registerLocked(std::uint32_t address) const;
    void appendSampleFrameLocked(std::uint8_t listId, const std::vector<std::uint32_t>& values);

    mutable std::mutex mutex_;

private:
    std::string serialNumber_;
    HostFrameDecoder decoder_;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::vector<Register> writes_;
    std::deque<std::uint8_t> output_;
    std::vector<Register> decoded_;
    std::uint32_t sampleSequence_ = 0;
    bool bootLine_ = false;
};

} // namespace ostrel::platform
