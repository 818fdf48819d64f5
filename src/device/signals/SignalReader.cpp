/*
 * Converts register frames into timed signal values and passes them to the listeners. Without a
 * capture, a frame is stamped, converted through a per-slot parameter cache and delivered at once,
 * singly or as part of a batch. While a trigger is armed, frames only enter a ring buffer; the
 * firing frame causes the held ones to be replayed in order through the same conversion. The
 * single and batch paths share the running time, last counter value, cache and sample, so each
 * must leave these as the other expects.
 */
#include "device/signals/SignalReader.h"

#include "device/signals/Translator.h"
#include "model/parameters/registered/QFloatParameter.h"

#include <algorithm>
#include <limits>
#include <mutex>

SignalReader::SignalReader(Translator* translator, Spinlock* notificationLock)
    : translator(translator), notificationLock(notificationLock) {}

void SignalReader::registerRead(Register reg) {
    TimedSignalSample signal;
    // An address without a table item still reaches the listeners, with the name and value that a
    // default sample holds.
    if (const Translator::RegisterTranslationItem* item = translator->findItem(reg.address)) {
        item->parameter->read(std::vector<Register>{reg});
        signal.name = item->name;
        signal.value = item->parameter->getDouble();
    }
    signal.time = timeBase == nullptr ? 0.0 : timeBase->getTimeElapsed();
    for (SingleSignalReadListener* listener : singleSignalListeners) {
        listener->signalRead(signal);
    }
}

void SignalReader::advanceTime(const std::vector<Register>& registers) {
    // The frame must not be empty, which the callers check before calling.
    const std::uint64_t count = registers.back().value;
    std::uint64_t delta = count - lastTimeCount;
    if (count < lastTimeCount) {
        // Going from 0xFFFFFFF0 to 0x10 gives 0x20 counts, or 320 ns. Only one wrap can be
        // recovered, so frames must come less than 2^32 counts, about 42.9 seconds, apart.
        delta = count + 0x100000000ULL - lastTimeCount; // the 32-bit counter wrapped
    }
    lastTimeCount = count;
    sample.time += static_cast<double>(delta) * kSecondsPerTimeCount;
}

void SignalReader::registersRead(const std::vector<Register>& registers) {
    const std::size_t slots = registers.size();
    if (trigger.capturing == 0) {
        unsigned long count = static_cast<unsigned long>(slots);
        if (withTime != 0) {
            if (slots != 0) {
                advanceTime(registers);
                // The last register is the time counter and not a signal, so it is left out of the
                // conversion.
                count = static_cast<unsigned long>(slots - 1);
            }
        } else {
            sample.time = timeBase == nullptr ? 0.0 : timeBase->getTimeElapsed();
        }
        registersReadGeneric(registers, count);
        return;
    }

    // Capturing: keep the history until the trigger fires, then replay it.
    const std::size_t columns = std::min(slots, preTriggerHistory.size());
    // The frame is stored before the trigger scan, so the firing frame is itself the last one
    // replayed. Each column must already hold kHistoryLength entries, because the write is not
    // bounds-checked.
    for (std::size_t i = 0; i < columns; ++i) {
        preTriggerHistory[i][historyPos] = registers[i];
    }
    // The mask works as a modulo because kHistoryLength is a power of two; after position 0x3FFFF
    // comes 0. Once the ring is full, the oldest frame is overwritten.
    historyPos = (historyPos + 1) & (kHistoryLength - 1);
    historyCount = std::min<std::uint64_t>(historyCount + 1, kHistoryLength);
    if (trigger.enabled && trigger.scan != nullptr && trigger.scan(registers, &trigger)) {
        trigger.fired = true;
    }
    // Until the trigger fires, listeners hear nothing and the sample time stands still; the replay
    // advances it over the held frames.
    if (!trigger.fired) {
        return;
    }
    replayHistory(columns);
    trigger.capturing = 0;
}

bool SignalReader::acceptsBatches() {
    if (trigger.capturing != 0) {
        return false;
    }
    for (MultiSignalReadListener* listener : multiSignalListeners) {
        if (!listener->acceptsBatches()) {
            return false;
        }
    }
    return true;
}

void SignalReader::registersReadBatch(const RegisterBatch& batch) {
    if (trigger.capturing != 0) {
        // The trigger scan and its history go frame by frame.
        MultiRegisterReadListener::registersReadBatch(batch);
        return;
    }
    const std::size_t frames = batch.frames;
    const std::size_t slots = batch.slots;
    if (frames == 0) {
        return;
    }
    // What registersRead does per frame: the time first, then the values of all slots but TIME_LO.
    if (batchTimes.size() < frames) {
        batchTimes.resize(frames);
    }
    unsigned long count = static_cast<unsigned long>(slots);
    if (withTime != 0) {
        if (slots != 0) {
            count = static_cast<unsigned long>(slots - 1);
            const std::uint32_t* counts = batch.column(slots - 1);
            // Counter and time run in locals and are written back after the loop, so the next
            // frame or batch carries on from the last one. Adding the time step by step, as
            // advanceTime does, gives the same rounding.
            std::uint64_t last = lastTimeCount;
            double time = sample.time;
            for (std::size_t f = 0; f < frames; ++f) {
                const std::uint64_t now = counts[f];
                const std::uint64_t delta = now < last ? now + 0x100000000ULL - last : now - last;
                last = now;
                time += static_cast<double>(delta) * kSecondsPerTimeCount;
                batchTimes[f] = time;
            }
            lastTimeCount = last;
            sample.time = time;
        } else {
            std::fill(batchTimes.begin(), batchTimes.begin() + static_cast<std::ptrdiff_t>(frames), sample.time);
        }
    } else {
        for (std::size_t f = 0; f < frames; ++f) {
            batchTimes[f] = timeBase == nullptr ? 0.0 : timeBase->getTimeElapsed();
        }
        sample.time = batchTimes[frames - 1];
    }

    // The cache and the sample values are indexed by slot without checks, so both must have
    // exactly count entries before the loop.
    if (count != cachedCount) {
        sample.values.resize(count);
        translatorCache.assign(count, CachedTranslator{});
        cachedCount = count;
    }
    // A cache line between columns, so that one sample's values do not all fall into one cache set.
    const std::size_t stride = frames + 8;
    if (batchValues.size() < static_cast<std::size_t>(count) * stride) {
        batchValues.resize(static_cast<std::size_t>(count) * stride);
    }
    for (unsigned long i = 0; i < count; ++i) {
        CachedTranslator& cached = translatorCache[i];
        const std::uint32_t address = batch.addresses[i];
        // The table is searched only when a slot's address changes. A failed search is remembered
        // as a null parameter, so an unknown address is not looked up again for each batch.
        if (cached.address != address) {
            const Translator::RegisterTranslationItem* item = translator->findItem(address);
            cached.parameter = item == nullptr ? nullptr : item->parameter.get();
            cached.address = address;
        }
        double* column = batchValues.data() + static_cast<std::size_t>(i) * stride;
        if (cached.parameter == nullptr) {
            // A slot that is no signal of the loaded build has no value.
            std::fill(column, column + frames, std::numeric_limits<double>::quiet_NaN());
        } else {
            cached.parameter->readColumn(address, batch.column(i), frames, column);
        }
        // Leaves the shared sample as it would stand after converting the last frame singly.
        sample.values[i] = column[frames - 1];
    }

    // The batch only points into the scratch vectors, which the next batch overwrites; a listener
    // that wants to keep the values must copy them.
    TimedMultiSignalBatch out;
    out.times = batchTimes.data();
    out.frames = frames;
    out.values = batchValues.data();
    out.columnStride = stride;
    out.signals = count;
    for (MultiSignalReadListener* listener : multiSignalListeners) {
        listener->multiSignalReadBatch(out);
    }
}

void SignalReader::replayHistory(std::size_t slots) {
    replayRegisters.resize(slots);
    // The oldest held frame lies historyCount places behind the next write position. With 3 frames
    // at position 3 that is 0; with a full ring at position 5 it is 5, the entry due to be
    // overwritten next. The mask also brings a negative difference, wrapped as unsigned, back into
    // the ring.
    std::uint64_t position = (historyPos - historyCount) & (kHistoryLength - 1);
    for (std::uint64_t n = 0; n < historyCount; ++n) {
        for (std::size_t i = 0; i < slots; ++i) {
            replayRegisters[i] = preTriggerHistory[i][position];
        }
        unsigned long count = static_cast<unsigned long>(slots);
        if (withTime != 0 && slots != 0) {
            advanceTime(replayRegisters);
            count = static_cast<unsigned long>(slots - 1);
        } else {
            sample.time = timeBase == nullptr ? 0.0 : timeBase->getTimeElapsed();
        }
        registersReadGeneric(replayRegisters, count);
        position = (position + 1) & (kHistoryLength - 1);
    }
}

void SignalReader::registersReadGeneric(const std::vector<Register>& registers, unsigned long count) {
    // Limits a count larger than the frame, so the loop cannot read past the registers.
    count = std::min<unsigned long>(count, static_cast<unsigned long>(registers.size()));
    if (count != cachedCount) {
        sample.values.resize(count);
        translatorCache.assign(count, CachedTranslator{});
        cachedCount = count;
    }
    for (unsigned long i = 0; i < count; ++i) {
        CachedTranslator& cached = translatorCache[i];
        const Register& reg = registers[i];
        if (cached.address != reg.address) {
            const Translator::RegisterTranslationItem* item = translator->findItem(reg.address);
            cached.parameter = item == nullptr ? nullptr : item->parameter.get();
            cached.address = reg.address;
        }
        if (cached.parameter == nullptr) {
            // A slot that is no signal of the loaded build has no value.
            sample.values[i] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        // The parameter holds one value at a time, so it must be read out before another slot
        // using the same parameter loads its own.
        cached.parameter->fastRead(reg);
        sample.values[i] = cached.parameter->getDouble();
    }
    for (MultiSignalReadListener* listener : multiSignalListeners) {
        listener->multiSignalRead(sample);
    }
}

void SignalReader::restartTime() {
    std::lock_guard<Spinlock> guard(*notificationLock);
    // Both are reset together: a counter value kept from the earlier run would make the next
    // difference wrong.
    sample.time = 0.0;
    lastTimeCount = 0;
}

void SignalReader::clearCacheLocked() {
    // The cache holds plain pointers to parameters that belong to the table's items, and these
    // would dangle once the items are gone. The zero count makes the next frame with signals
    // rebuild both vectors.
    translatorCache.clear();
    sample.values.clear();
    cachedCount = 0;
}

bool SignalReader::armTriggerLocked(std::int32_t slot, std::uint32_t address, double level, std::int32_t edge,
                                    std::vector<std::vector<Register>> history) {
    const Translator::RegisterTranslationItem* item = translator->findItem(address);
    if (item == nullptr) {
        // A failed arming also ends a capture already in progress, whose held frames are then not
        // delivered.
        disarmTriggerLocked();
        return false;
    }
    preTriggerHistory = std::move(history);
    // With the count at 0, whatever the supplied columns contain is not replayed.
    historyPos = 0;
    historyCount = 0;
    ostrel::Parameter& parameter = *item->parameter;
    // The signal's own parameter turns the level into a raw register value, so the scan can
    // compare frames without converting them. The parameter keeps the level as its value until it
    // is next read or set.
    parameter.set(level);
    const std::vector<Register> raw = parameter.generateRegisters();
    trigger.level = raw.empty() ? 0 : raw.front().value;
    // Edge 0 means rising and any other value falling. An inverted parameter falls in raw terms
    // when its signal rises, so edge 0 then selects the falling scan.
    bool rising = edge == 0;
    if (parameter.isInverted()) {
        rising = !rising;
    }
    const auto* fixedPoint = dynamic_cast<const ostrel::QFloatParameter*>(&parameter);
    // Parameters other than QFloatParameter are compared as unsigned.
    trigger.isSigned = fixedPoint != nullptr && fixedPoint->isSignedRegister();
    trigger.enabled = true;
    trigger.fired = false;
    trigger.slot = slot;
    trigger.primed = false;
    trigger.scan = rising ? &ScopeTrigger::rawRisingTriggerScan : &ScopeTrigger::rawFallingTriggerScan;
    trigger.capturing = 1;
    return true;
}

void SignalReader::disarmTriggerLocked() {
    trigger.primed = false;
    trigger.enabled = false;
    trigger.fired = false;
    // The next frame goes straight to the listeners; the history stays allocated but unused until
    // arming replaces it.
    trigger.capturing = 0;
}

double SignalReader::sampleTime() {
    std::lock_guard<Spinlock> guard(*notificationLock);
    return sample.time;
}

bool SignalReader::capturing() {
    std::lock_guard<Spinlock> guard(*notificationLock);
    return trigger.capturing != 0;
}

bool SignalReader::withTimeEnabled() {
    std::lock_guard<Spinlock> guard(*notificationLock);
    return withTime != 0;
}

ScopeTrigger SignalReader::triggerState() {
    std::lock_guard<Spinlock> guard(*notificationLock);
    // Returns a copy made under the lock, so its fields belong together even if the parse thread
    // changes the trigger afterwards.
    return trigger;
}
