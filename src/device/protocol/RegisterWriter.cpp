/*
 * Sends register writes and tracks which of them the unit has echoed back. writeRegister queues
 * the frame copies and then records the write in confirmations. registerRead removes the entry
 * once the value matches, and checkConfirmationTimeouts removes and reports the ones that waited
 * too long. These calls share the map under lock, while the stream and the error listener are
 * called without it.
 */
#include "device/protocol/RegisterWriter.h"

#include "core/Logger.h"
#include "device/protocol/RegisterFrames.h"
#include "device/transport/StreamController.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

RegisterWriter::RegisterWriter(StreamController* stream) : stream(stream) {}

// With no provider set the clock stands at 0.0, so writes recorded then do not age or time out.
double RegisterWriter::now() {
    return timeBase == nullptr ? 0.0 : timeBase->getTimeElapsed();
}

void RegisterWriter::writeRegister(const Register& reg) {
    ostrel::log << ostrel::DEBUG << "HL Writing: " << reg.address << " with value: " << reg.value << std::endl;
    const auto frame = makeRegisterWriteFrame(reg);
    ostrel::log << ostrel::DEBUG << "Stream: " << std::endl;
    ostrel::log << ostrel::DEBUG << std::string(frame.begin(), frame.end()) << std::endl;
    const std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    for (int copy = 0; copy < kCopiesPerWrite; ++copy) {
        stream->writeToStream(bytes);
    }
    const double time = now();
    std::lock_guard<Spinlock> guard(lock);
    // Only the travelling 16 bits of the address come back in the read-back.
    const Register sent{reg.address & 0xFFFF, reg.value};
    // One entry per address: writing 5 and then 7 before any read-back leaves only 7 waiting, with
    // the later time and order, and a read-back of 5 no longer confirms anything.
    confirmations[sent.address] = RegisterConfirmation{sent, time, ++writesMade};
}

void RegisterWriter::registerRead(Register reg) {
    ostrel::log << ostrel::PEEK << "Got read back: " << reg.address << " with value: " << reg.value << std::endl;
    std::lock_guard<Spinlock> guard(lock);
    const auto it = confirmations.find(reg.address);
    // A different value leaves the wait running. Once one read-back has matched, repeats of it
    // find no entry and change nothing.
    if (it != confirmations.end() && it->second.reg.value == reg.value) {
        confirmations.erase(it);
    }
}

void RegisterWriter::checkConfirmationTimeouts() {
    const double time = now();
    std::vector<RegisterConfirmation> expired;
    {
        std::lock_guard<Spinlock> guard(lock);
        if (time < lastConfirmationCheck) {
            // The run-time clock was restarted: waits recorded on the old clock start over, and checks resume now
            // rather than once the new run outlasts the old one.
            for (auto& entry : confirmations) {
                // An entry from time 50 becomes 3 when the clock restarts and now reads 3; one
                // already recorded at 2 on the new clock keeps its 2.
                entry.second.time = std::min(entry.second.time, time);
            }
            lastConfirmationCheck = time - kCheckPeriod;
        }
        if (time - lastConfirmationCheck < kCheckPeriod) {
            return;
        }
        for (auto it = confirmations.begin(); it != confirmations.end();) {
            // Strictly greater, and looked at once per period: with checks on whole seconds, a
            // write made at 0.0 is still kept at 2.0 and expires at 3.0.
            if (time - it->second.time > kConfirmationTimeout) {
                expired.push_back(it->second);
                it = confirmations.erase(it);
            } else {
                ++it;
            }
        }
        lastConfirmationCheck = time;
    }
    // Reported outside the lock: the listener may well look at this writer again.
    if (expired.empty() || comErrorListener == nullptr) {
        return;
    }
    // The map iterates in no useful order, so the write counter restores the order of writing.
    std::sort(expired.begin(), expired.end(),
              [](const RegisterConfirmation& a, const RegisterConfirmation& b) { return a.order < b.order; });
    std::vector<Register> writes;
    writes.reserve(expired.size());
    for (const RegisterConfirmation& entry : expired) {
        writes.push_back(entry.reg);
    }
    comErrorListener->writesNotConfirmed(writes);
}

// Also true after timeouts, since expired entries leave the map even when no listener is set.
bool RegisterWriter::writeOperationsCompleted() {
    std::lock_guard<Spinlock> guard(lock);
    return confirmations.empty();
}

std::size_t RegisterWriter::pendingConfirmations() {
    std::lock_guard<Spinlock> guard(lock);
    return confirmations.size();
}
