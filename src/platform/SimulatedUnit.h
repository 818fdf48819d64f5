#pragma once

#include "model/parameters/Register.h"
#include "platform/UnitFrameCodec.h"

#include <chrono>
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
// Its output goes through a bounded FIFO, as the bridge's does: while the host does not read, the FIFO fills, and a
// frame that does not fit is dropped whole (never cut) and counted, with a WARNING at most once a second. Sample
// frames leave room for read-backs, so that the unit still answers register writes while its samples overflow.
//
// Extension points for richer units (booting from an image, run and stop, streaming a read list) are the protected
// hooks; they are called with the unit's lock held and may use the protected helpers, which expect that lock held.
class SimulatedUnit {
public:
    static constexpr std::size_t kDefaultOutputCapacity = std::size_t{1} << 20;
    // Bytes of the FIFO that only read-backs may use: 512 read-back frames.
    static constexpr std::size_t kReadBackReserve = 4096;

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
    // Moves up to max bytes of the unit's output to the back of wire; returns how many.
    std::size_t moveOutput(std::deque<std::uint8_t>& wire, std::size_t max);
    std::size_t pendingOutput() const;

    // The FIFO's size (at least kReadBackReserve plus one read-back); what it holds already stays.
    void setOutputCapacity(std::size_t bytes);
    std::size_t outputCapacity() const;
    // Frames (and other output) dropped because the FIFO was full.
    std::uint64_t droppedSampleFrames() const;
    std::uint64_t droppedReadBacks() const;
    std::uint64_t droppedBytes() const;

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

    // What a piece of output is, for the FIFO's room rule.
    enum class OutputKind { SampleFrame, ReadBack, Raw };

    // Helpers for the hooks (lock held).
    // Appends the bytes whole when they fit in the FIFO (sample frames leave kReadBackReserve free); otherwise drops
    // them and counts them. False when dropped.
    bool appendOutputLocked(const std::uint8_t* data, std::size_t size, OutputKind kind);
    void storeRegisterLocked(const Register& reg) { registers_[reg.address] = reg.value; }
    void clearRegistersLocked() { registers_.clear(); }
    void emitReadBackLocked(const Register& reg);
    void clearOutputLocked() { output_.clear(); }
    std::uint32_t registerLocked(std::uint32_t address) const;
    // False when the FIFO had no room for the frame.
    bool appendSampleFrameLocked(std::uint8_t listId, const std::vector<std::uint32_t>& values);

    mutable std::mutex mutex_;

private:
    void reportDropsLocked();

    std::string serialNumber_;
    HostFrameDecoder decoder_;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::vector<Register> writes_;
    std::deque<std::uint8_t> output_;
    std::size_t outputCapacity_ = kDefaultOutputCapacity;
    std::uint64_t droppedSampleFrames_ = 0;
    std::uint64_t droppedReadBacks_ = 0;
    std::uint64_t droppedBytes_ = 0;
    // Drops since the last WARNING, and when it was.
    std::uint64_t unreportedDrops_ = 0;
    std::chrono::steady_clock::time_point lastDropReport_{};
    std::vector<Register> decoded_;
    std::uint32_t sampleSequence_ = 0;
    bool bootLine_ = false;
};

} // namespace ostrel::platform
