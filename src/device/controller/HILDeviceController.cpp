/*
 * Runs one unit on three threads. The write thread executes queued requests in order, streams the
 * boot image, checks write confirmations and sends queued output; the read thread takes input from
 * the transport, and the parse thread decodes it and passes samples on to the listeners. The last
 * two sleep until `booted` is set. A boot goes from streaming the image, through waiting for the
 * unit's report, to `ready`, and only then can startRun begin a run. The signal tables must change
 * on the write thread only, since code here reads them there without a lock. A broken link ends in
 * loseLink, which resets the state and tells its listeners.
 */
#include "device/controller/HILDeviceController.h"

#include "core/Logger.h"
#include "device/controller/Bootloader.h"
#include "device/protocol/RegisterWriter.h"
#include "device/protocol/StreamParser.h"
#include "device/signals/ReadListConfigurator.h"
#include "device/signals/SignalReader.h"
#include "device/signals/SignalWriter.h"
#include "device/signals/Translator.h"
#include "device/transport/BootableDuplexStreamDevice.h"
#include "device/transport/StreamController.h"
#include "platform/BootStatus.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>

// The parts are built in order of dependence, because later ones are handed raw pointers to
// earlier ones. An empty `clock` falls back to StopTimer's own. The threads start last, as they
// use everything set up before them.
HILDeviceController::HILDeviceController(std::unique_ptr<BootableDuplexStreamDevice> device,
                                         std::unique_ptr<Bootloader> bootLoader, const std::string& serialNumber,
                                         std::uint64_t fifoCapacity, StopTimer::Now clock)
    : device(std::move(device)), translator(std::make_unique<Translator>()), bootLoader(std::move(bootLoader)),
      serialNumber(serialNumber),
      timer(clock ? std::move(clock) : StopTimer::Now([] { return StopTimer::Clock::now(); })) {
    parser = std::make_unique<StreamParser>();
    // The parameter `device` hides the member and has already been moved from, so the member must
    // be named through `this`.
    streamController = std::make_unique<StreamController>(this->device.get(), parser.get(), fifoCapacity);
    registerWriter = std::make_unique<RegisterWriter>(streamController.get());
    signalReader = std::make_unique<SignalReader>(translator.get(), &parser->getNotificationSpinlock());
    signalWriter = std::make_unique<SignalWriter>(translator.get(), registerWriter.get());
    readListConfigurator = std::make_unique<ReadListConfigurator>(translator.get(), signalWriter.get(), parser.get());

    registerWriter->setComErrorListener(this);
    registerWriter->setTimeBase(this);
    streamController->setOutputListener([this] { wakeWriteThread(); });
    {
        std::lock_guard<Spinlock> guard(parser->getNotificationSpinlock());
        signalReader->setTimeBase(this);
        signalReader->addSingleSignalListener(this);
        signalReader->addMultiSignalListener(this);
    }
    parser->addSingleRegisterReadListener(signalReader.get());
    parser->addSingleRegisterReadListener(registerWriter.get());
    parser->addSingleRegisterReadListener(&bootStatusWatcher);
    parser->addMultiRegisterReadListener(signalReader.get());

    runMode = 0;
    // Must be set before the threads start: their loops test it first and would end at once.
    running = true;
    writeThread = std::make_unique<std::thread>(&HILDeviceController::writeThreadTask, this);
    readThread = std::make_unique<std::thread>(&HILDeviceController::readThreadTask, this);
    parseThread = std::make_unique<std::thread>(&HILDeviceController::parseThreadTask, this);
}

HILDeviceController::~HILDeviceController() {
    {
        std::lock_guard<std::mutex> guard(wakeMutex);
        // Changed under wakeMutex, so that a thread which has just tested `running` and is about
        // to sleep cannot miss the notifications that follow.
        running = false;
    }
    workArrived.notify_all();
    bootChanged.notify_all();
    // The parse thread may be waiting inside the stream controller, where the two condition
    // variables above do not reach it.
    streamController->stopWaiting();
    aliveToken.reset();
    const auto join = [](std::unique_ptr<std::thread>& thread) {
        if (thread && thread->joinable()) {
            thread->join();
        }
    };
    join(writeThread);
    // Nothing more is written: closing the link ends a read that waits for input.
    device->close();
    join(readThread);
    join(parseThread);
    // Dropped, not run: their callers may already be gone. A waiting synchronous caller sees a broken promise.
    std::lock_guard<std::mutex> guard(requestMutex);
    requestQueue.clear();
}

// --- requests ----------------------------------------------------------------------------------------------------

void HILDeviceController::addRequest(std::function<void()> function, const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        // The false flag marks a request without an owner, which runs unconditionally.
        requestQueue.push_back(Request{std::move(function), name, {}, false});
    }
    wakeWriteThread();
}

void HILDeviceController::addRequest(std::weak_ptr<void> owner, std::function<void()> function,
                                     const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        // The flag is needed because a weak pointer that was never set and one whose owner is gone
        // both lock to null; only the second may drop the request.
        requestQueue.push_back(Request{std::move(function), name, std::move(owner), true});
    }
    wakeWriteThread();
}

void HILDeviceController::runSyncRequest(std::function<void()> function, const std::string& name) {
    // The write thread would wait here for a request that only it can run, and never wake.
    if (writeThread && std::this_thread::get_id() == writeThread->get_id()) {
        throw std::logic_error("runSyncRequest called on the unit's write thread: " + name);
    }
    // Held until the request is done, so synchronous callers take turns.
    std::lock_guard<std::mutex> sync(syncLock);
    // Shared because std::function needs a copyable callable and std::promise can only be moved.
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    addRequest(
        [promise, fn = std::move(function)] {
            try {
                fn();
                promise->set_value();
            } catch (...) {
                // The exception is thrown again in the waiting caller by done.get(), so
                // runRequests neither sees nor logs it.
                promise->set_exception(std::current_exception());
            }
        },
        name);
    done.get();
}

void HILDeviceController::runRequests(std::deque<Request>& requests) {
    for (Request& request : requests) {
        // Holds on to the owner's token until the request has run, not merely while it is checked.
        std::shared_ptr<void> owner;
        if (request.owned) {
            owner = request.owner.lock();
            if (!owner) {
                ostrel::log << ostrel::DEBUG << "Dropped request " << request.name << ": its owner is gone"
                            << std::endl;
                continue;
            }
        }
        // One failing request must not stop those behind it, and an exception that left the thread
        // function would end the whole program.
        try {
            request.function();
        } catch (const std::exception& e) {
            ostrel::log << ostrel::ERROR << "Request " << request.name << " failed: " << e.what() << std::endl;
        } catch (...) {
            ostrel::log << ostrel::ERROR << "Request " << request.name << " failed" << std::endl;
        }
    }
    requests.clear();
}

// --- threads -----------------------------------------------------------------------------------------------------

void HILDeviceController::wakeWriteThread() {
    {
        std::lock_guard<std::mutex> guard(wakeMutex);
        // The flag remembers a wake that comes while the write thread is busy; a bare notification
        // would be lost and the work would lie until the next one.
        workPending = true;
    }
    workArrived.notify_one();
}

void HILDeviceController::waitForWork(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(wakeMutex);
    workArrived.wait_until(lock, deadline, [this] { return workPending || !running; });
    // Cleared after a timeout as well: the caller's loop looks through all its work after each
    // wait, whatever ended it.
    workPending = false;
}

bool HILDeviceController::waitUntilBooted() {
    std::unique_lock<std::mutex> lock(wakeMutex);
    // A broken link keeps the read and parse threads asleep here even while `booted` is set. The
    // result is false only at shutdown, which tells them to return.
    bootChanged.wait(lock, [this] { return !running || (booted && !streamController->linkBroken()); });
    return running;
}

void HILDeviceController::setBooted(bool value) {
    // bootStep calls this on each pass, so an unchanged value must not wake the sleeping threads.
    if (booted.load() == value) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(wakeMutex);
        // Changed under the mutex that waitUntilBooted tests it with; otherwise a thread could
        // test the old value, miss the notification and sleep on.
        booted = value;
    }
    bootChanged.notify_all();
}

void HILDeviceController::writeThreadTask() {
    using Clock = std::chrono::steady_clock;
    std::deque<Request> requests;
    while (running) {
        {
            std::lock_guard<std::mutex> guard(requestMutex);
            // The queue is taken over in one swap and run without the lock, so a request may queue
            // further ones; those run on the next pass.
            requests.swap(requestQueue);
        }
        runRequests(requests);
        // Looked at after the requests and before any sending. `lost` makes sure that loseLink
        // runs once for a broken link.
        if (!lost && streamController->linkBroken()) {
            loseLink();
        }
        Clock::time_point deadline = Clock::time_point::max();
        if (booted) {
            // False means the boot has just been given up and `booted` is down again, so the pass
            // starts over instead of sending.
            if (!ready && !checkBootReport()) {
                continue;
            }
            if (!ready) {
                deadline = imageSentAt + kBootReportTimeout; // the report wakes this thread when it comes
            }
            if (streamController->linkBroken()) {
                // Nothing queued can reach the unit any more: drop it once instead of retrying it every pass.
                dropOutputOfBrokenLink();
                waitForWork(deadline);
                continue;
            }
            registerWriter->checkConfirmationTimeouts();
            if (registerWriter->pendingConfirmations() != 0) {
                // No event announces that a confirmation is overdue, so the thread has to come
                // back by itself while some are outstanding.
                deadline = std::min(deadline, Clock::now() + kConfirmationLook);
            }
            const std::size_t sent = streamController->writeTask();
            if (streamController->queuedBytes() != 0) {
                if (sent != 0) {
                    continue; // more to send at once
                }
                // Bytes are queued but the transport took none: pausing before the next attempt
                // avoids a busy loop.
                deadline = std::min(deadline, Clock::now() + kWriteRetry);
            }
        } else if (bootStep() || booted) {
            continue; // the image is streaming, or through: the next step (or the wait for the report) follows
        }
        waitForWork(deadline);
    }
}

void HILDeviceController::dropOutputOfBrokenLink() {
    // Output is discarded on each call, but the loss is logged only the first time.
    const std::size_t dropped = streamController->discardOutput();
    if (!linkLossReported) {
        linkLossReported = true;
        ostrel::log << ostrel::ERROR << "Unit " << serialNumber << ": the link to the unit is broken; " << dropped
                    << " queued bytes dropped" << std::endl;
    }
}

void HILDeviceController::loseLink() {
    // Set before the rest, so that getDeviceState reports state 0 from here on, whatever the other
    // flags still say.
    lost = true;
    booted = false;
    ready = false;
    runMode = 0;
    timer.stop();
    // A finished boot keeps the loader started; stopped, it no longer counts the unit as booted or booting.
    bootLoader->stop();
    dropOutputOfBrokenLink();
    std::vector<LinkLossListener> listeners;
    {
        std::lock_guard<std::mutex> guard(lossListenerMutex);
        // The listeners are called from a copy, without the mutex, so one of them may register
        // another without blocking itself.
        listeners = lossListeners;
    }
    for (const LinkLossListener& entry : listeners) {
        if (std::shared_ptr<void> owner = entry.owner.lock()) {
            entry.listener();
        }
    }
}

void HILDeviceController::addLinkLossListener(std::weak_ptr<void> owner, std::function<void()> listener) {
    std::lock_guard<std::mutex> guard(lossListenerMutex);
    lossListeners.push_back(LinkLossListener{std::move(owner), std::move(listener)});
}

// Judges a boot whose image is through but not yet acknowledged. True means carry on, either
// because the unit accepted the image or because there is still time; false means the boot is
// given up and its error recorded.
bool HILDeviceController::checkBootReport() {
    std::string fault;
    // A refusal is tested first and wins if both flags are set.
    if (bootStatusWatcher.refused.load()) {
        fault = "The unit refused the device image";
    } else if (bootStatusWatcher.accepted.load()) {
        ready = true;
        return true;
    } else if (std::chrono::steady_clock::now() - imageSentAt > kBootReportTimeout) {
        fault = "The unit did not report whether it took the device image";
    } else {
        return true; // still waiting; writes queued meanwhile go out
    }
    booted = false;
    runMode = 0;
    // Without this the loader would still count as started and finished, and the next bootStep
    // would set `booted` again.
    bootLoader->stop();
    setBootError(fault);
    return false;
}

// Does one step of a boot and returns true while more steps are to come. With no boot started it
// only keeps `booted` false, and the write thread goes to sleep.
bool HILDeviceController::bootStep() {
    const bool streaming = bootLoader->started() && !bootLoader->bootFinished();
    if (streaming) {
        bootLoader->periodicTask();
        if (bootLoader->failed()) {
            // A failed loader is no longer started, so the next pass skips this block and the
            // error is reported once.
            setBootError(bootLoader->getError());
        }
    }
    const bool through = bootLoader->started() && bootLoader->bootFinished();
    if (through && !booted) {
        // Taken before `booted` is set, and only on the pass that completes the image, so that the
        // report timeout runs from the end of the transfer.
        imageSentAt = std::chrono::steady_clock::now();
    }
    setBooted(through);
    return bootLoader->started() && !bootLoader->bootFinished();
}

void HILDeviceController::readThreadTask() {
    while (running) {
        // Both conditions are tested again after each wake, since the boot may have been dropped
        // in the meantime.
        if (!booted || streamController->linkBroken()) {
            if (!waitUntilBooted()) {
                return;
            }
            continue;
        }
        const std::uint64_t received = streamController->readTask(); // waits in the transport for input
        if (streamController->linkBroken()) {
            wakeWriteThread(); // the write thread declares the unit lost
        } else if (received == 0) {
            // A read that returns nothing at once would make this loop spin. The pause is a wait
            // on bootChanged, so shutdown cuts it short.
            std::unique_lock<std::mutex> lock(wakeMutex);
            bootChanged.wait_for(lock, kEmptyReadPause, [this] { return !running; });
        }
    }
}

void HILDeviceController::parseThreadTask() {
    while (running) {
        if (!booted) {
            if (!waitUntilBooted()) {
                return;
            }
            continue;
        }
        streamController->parseTask(); // waits for bytes in the ring
    }
}

// --- state -------------------------------------------------------------------------------------------------------

HILDeviceStateDTO HILDeviceController::getDeviceState() {
    HILDeviceStateDTO state;
    if (lost || released) {
        // Has to come before the `booted` branches: releaseImage leaves a ready unit booted so
        // that its stop can still be sent, yet the unit must show as idle.
        state.state = 0;
    } else if (booted && ready) {
        state.state = runMode == 1 ? 4 : 2;
    } else if (booted) {
        state.state = 1; // the image is through; the unit has yet to say it took it
    } else {
        state.state = bootLoader->started() ? 1 : 0;
    }
    state.lost = lost.load();
    {
        // One lock for both values, so the text and the count belong to the same moment.
        std::lock_guard<std::mutex> guard(writeFaultMutex);
        state.writeFault = writeFault;
        state.unconfirmedWrites = unconfirmedWrites;
    }
    state.progress = bootLoader->getProgress();
    state.serialNumber = serialNumber;
    state.elapsedTime = getTimeElapsed();
    return state;
}

double HILDeviceController::getTimeElapsed() {
    return timer.getTimeElapsed();
}

std::string HILDeviceController::getBootError() {
    std::lock_guard<std::mutex> guard(bootErrorMutex);
    return bootError;
}

void HILDeviceController::setBootError(const std::string& message) {
    // An empty message clears the error and leaves no trace in the log.
    if (!message.empty()) {
        ostrel::log << ostrel::ERROR << "Unit " << serialNumber << ": " << message << std::endl;
    }
    std::lock_guard<std::mutex> guard(bootErrorMutex);
    bootError = message;
}

Spinlock& HILDeviceController::getNotificationLock() {
    return parser->getNotificationSpinlock();
}

void HILDeviceController::addMultiSignalListener(MultiSignalReadListener* listener) {
    std::lock_guard<Spinlock> guard(listenerLock);
    multiSignalListeners.push_back(listener);
}

void HILDeviceController::removeMultiSignalListener(MultiSignalReadListener* listener) {
    // Delivery holds this lock too, so once this returns no sample is on its way to the listener
    // and it may be destroyed.
    std::lock_guard<Spinlock> guard(listenerLock);
    std::erase(multiSignalListeners, listener);
}

// --- listeners ---------------------------------------------------------------------------------------------------

void HILDeviceController::signalRead(TimedSignalSample /*sample*/) {}

void HILDeviceController::multiSignalRead(const TimedMultiSignalSample& sample) {
    // Held for the whole delivery, so a listener must not add or remove listeners from inside its
    // callback.
    std::lock_guard<Spinlock> guard(listenerLock);
    for (MultiSignalReadListener* listener : multiSignalListeners) {
        listener->multiSignalRead(sample);
    }
}

bool HILDeviceController::acceptsBatches() {
    std::lock_guard<Spinlock> guard(listenerLock);
    // A single listener that wants separate samples turns batches off for all of them; with no
    // listeners the answer is true.
    return std::all_of(multiSignalListeners.begin(), multiSignalListeners.end(),
                       [](MultiSignalReadListener* listener) { return listener->acceptsBatches(); });
}

void HILDeviceController::multiSignalReadBatch(const TimedMultiSignalBatch& batch) {
    std::lock_guard<Spinlock> guard(listenerLock);
    for (MultiSignalReadListener* listener : multiSignalListeners) {
        listener->multiSignalReadBatch(batch);
    }
}

void HILDeviceController::comError(ComError code) {
    switch (code) {
    case COM_WARNING:
        ostrel::log << ostrel::WARNING << "Com WARNING" << std::endl;
        break;
    case COM_ERROR:
        ostrel::log << ostrel::ERROR << "Com ERROR" << std::endl;
        break;
    case COM_WRITE_NOT_CONFIRMED:
        // The empty name counts as one write and leaves the name out of the texts.
        noteUnconfirmedWrites({""});
        break;
    default:
        ostrel::log << ostrel::ERROR << "Unknown com error " << static_cast<int>(code) << std::endl;
        break;
    }
}

void HILDeviceController::writesNotConfirmed(const std::vector<Register>& writes) {
    // The tables change only on this thread, which is the one the confirmations are checked on.
    std::vector<std::string> named;
    for (const Register& reg : writes) {
        const auto found = translator->namesByAddress.find(reg.address);
        // An address without a name is shown by its number: address 20 with value 5 becomes
        // "register 20 = 5".
        const std::string name =
            found != translator->namesByAddress.end() ? found->second : "register " + std::to_string(reg.address);
        named.push_back(name + " = " + std::to_string(reg.value));
    }
    noteUnconfirmedWrites(named);
}

void HILDeviceController::noteUnconfirmedWrites(const std::vector<std::string>& what) {
    if (what.empty()) {
        return;
    }
    // Logged before the fault is published, so that whoever sees the fault finds its writes in the log.
    for (const std::string& write : what) {
        ostrel::log << ostrel::ERROR << "Unit " << serialNumber << ": the unit did not confirm the write"
                    << (write.empty() ? std::string() : " of " + write) << " within "
                    << static_cast<int>(RegisterWriter::kConfirmationTimeout) << " s" << std::endl;
    }
    const std::string& last = what.back();
    std::string text;
    std::vector<WriteFaultListener> listeners;
    {
        // The count and the text that tells of it are published together: the user sees both.
        std::lock_guard<std::mutex> guard(writeFaultMutex);
        // Two counters: this one keeps growing for getUnconfirmedWrites, while faultyWrites starts
        // again with clearWriteFault and feeds the text.
        unconfirmedWrites += what.size();
        faultyWrites += what.size();
        // For "A = 1" and "B = 2" with no earlier fault, the text speaks of 2 register writes and
        // names B as the last; the value after " = " is cut off.
        text =
            "The unit did not confirm " +
            (faultyWrites == 1 ? std::string("a register write") : std::to_string(faultyWrites) + " register writes") +
            (last.empty() ? std::string() : " (the last: " + last.substr(0, last.find(" = ")) + ")") +
            "; the link to it may be overloaded or broken.";
        writeFault = text;
        // Copied so that the calls below happen without the mutex: a listener that asks for
        // getWriteFault would otherwise block on it.
        listeners = writeFaultListeners;
    }
    for (const WriteFaultListener& entry : listeners) {
        if (std::shared_ptr<void> owner = entry.owner.lock()) {
            entry.listener(text);
        }
    }
}

std::uint64_t HILDeviceController::getUnconfirmedWrites() const {
    std::lock_guard<std::mutex> guard(writeFaultMutex);
    return unconfirmedWrites;
}

std::string HILDeviceController::getWriteFault() {
    std::lock_guard<std::mutex> guard(writeFaultMutex);
    return writeFault;
}

void HILDeviceController::clearWriteFault() {
    std::lock_guard<std::mutex> guard(writeFaultMutex);
    // unconfirmedWrites is left alone, so readers comparing two counts still see a rise across
    // runs.
    writeFault.clear();
    faultyWrites = 0;
}

void HILDeviceController::addWriteFaultListener(std::weak_ptr<void> owner,
                                                std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> guard(writeFaultMutex);
    writeFaultListeners.push_back(WriteFaultListener{std::move(owner), std::move(listener)});
}

void HILDeviceController::BootStatusWatcher::registerRead(Register reg) {
    if (reg.address != kBootStatusAddress) {
        return;
    }
    if (reg.value == kBootRefused) {
        refused = true;
    } else if (reg.value == kBootAccepted) {
        accepted = true;
    } else {
        return;
    }
    // The flag is set before the wake, so the write thread finds it when it calls checkBootReport.
    // Other values return above and wake nobody.
    owner.wakeWriteThread();
}

// --- write thread --------------------------------------------------------------------------------------------------

void HILDeviceController::setExecutionIndex(unsigned long index) {
    // Speeds 0 (real time) to 8 (1/256) each have their own word; anything else runs in real time.
    const std::uint32_t word =
        index <= 8 ? ((1U << index) - 1U) | (static_cast<std::uint32_t>(index) << 8) : std::uint32_t{0};
    // The low bits hold 2^index - 1 and the index sits from bit 8 up: index 3 gives 0x307, index 8
    // gives 0x8FF, and index 0 or anything above 8 gives 0.
    signalWriter->writeBinSignal("TIMING_CTRL", word);
}

bool HILDeviceController::writeRawSignal(const std::string& name, unsigned int value) {
    return signalWriter->writeBinSignal(name, value);
}

bool HILDeviceController::writeOperationsCompleted() {
    return registerWriter->writeOperationsCompleted();
}

// Programs the unit's read-back slots and then switches the host to the same list. A name's
// position is its slot number, so the order has to stay the same in the unit, the parser and the
// configurator.
void HILDeviceController::setReadList(ReadListConfiguration configuration) {
    // Each list gets the next id, starting over at 0 after kMaxReadListId, so frames of the
    // previous list can be told from those of the new one.
    readListId = readListId >= kMaxReadListId ? 0 : static_cast<std::uint8_t>(readListId + 1);
    readListConfigurator->stopReadingList();

    std::vector<std::string> names = std::move(configuration.signals);
    // One slot is set aside for TIME_LO, which is added after the cut and therefore never dropped.
    // With A and B requested, they take slots 0 and 1 and the time takes slot 2.
    const std::size_t capacity = configuration.withTime ? kMaxReadListSlots - 1 : kMaxReadListSlots;
    if (names.size() > capacity) {
        ostrel::log << ostrel::WARNING << "setReadList: " << names.size() << " signals requested, device holds "
                    << capacity << "; dropping the rest" << std::endl;
        names.resize(capacity);
    }
    if (configuration.withTime) {
        names.push_back("TIME_LO");
    }

    // The slot addresses go out while the parser matches no list; the tables change only on this thread.
    std::vector<std::uint32_t> addresses;
    addresses.reserve(names.size());
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        const std::optional<std::uint32_t> address = translator->findAddress(names[slot]);
        if (!address) {
            ostrel::log << ostrel::WARNING << "setReadList: signal " << names[slot]
                        << " is not known to the unit; its slot carries no value" << std::endl;
        }
        // An unknown signal keeps its slot with address 0; leaving it out would shift the names
        // behind it to wrong positions.
        addresses.push_back(address.value_or(0));
        signalWriter->writeBinSignal("READ_BACK_ADDRESS_" + std::to_string(slot), address.value_or(0));
    }

    std::int32_t triggerSlot = -1;
    std::vector<std::vector<Register>> history;
    if (configuration.triggerEnabled) {
        // Searched in the shortened list, so a trigger signal that was cut off for lack of slots
        // counts as missing.
        const auto found = std::find(names.begin(), names.end(), configuration.triggerSignal);
        if (found != names.end()) {
            triggerSlot = static_cast<std::int32_t>(found - names.begin());
            // Allocated here, not under the lock that the parse thread waits on.
            history.assign(names.size(), std::vector<Register>(SignalReader::kHistoryLength));
        } else {
            ostrel::log << ostrel::WARNING << "setReadList: trigger signal " << configuration.triggerSignal
                        << " is not in the read list; the trigger is off" << std::endl;
        }
    }

    // The list, its id, the parser's set-up and the trigger change together, so that no sample frame is decoded
    // against another list.
    std::lock_guard<Spinlock> guard(parser->getNotificationSpinlock());
    signalReader->setWithTimeLocked(configuration.withTime);
    readListConfigurator->setListLocked(names, configuration.decimation, readListId);
    parser->configureMultiRegisterParser(addresses, readListId);
    if (triggerSlot >= 0) {
        const std::uint32_t address = addresses[static_cast<std::size_t>(triggerSlot)];
        if (!signalReader->armTriggerLocked(triggerSlot, address, configuration.triggerLevel, configuration.triggerEdge,
                                            std::move(history))) {
            ostrel::log << ostrel::WARNING << "setReadList: trigger signal " << configuration.triggerSignal
                        << " has no register of the loaded build; the trigger is off" << std::endl;
        }
    } else {
        // Reached when no trigger is wanted and also when its signal was not found, so a trigger
        // of the previous list does not stay armed.
        signalReader->disarmTriggerLocked();
    }
}

void HILDeviceController::startRun() {
    // State 2 means ready and not running, so a start during a run (state 4), before the unit's
    // report (state 1) or after releaseImage (state 0) is ignored.
    if (!booted || getDeviceState().state != 2) {
        return;
    }
    timer.start();
    // The fault text describes one run, so what the previous one left is dropped before the first
    // write of this one.
    clearWriteFault();
    signalReader->restartTime();
    readListConfigurator->startReadingList();
    signalWriter->writeBinSignal("GLB_CTRL", 1);
    runMode = 1;
}

// Does not ask whether a run is on, so releaseImage can call it for a unit that is merely ready.
// The writes are only queued here; the write thread sends them after the request.
void HILDeviceController::stopRun() {
    if (!booted) {
        return;
    }
    timer.stop();
    signalWriter->writeBinSignal("GLB_CTRL", 3);
    signalWriter->writeBinSignal("GLB_CTRL", 0);
    readListConfigurator->stopReadingList();
    runMode = 0;
}

void HILDeviceController::resumeRun() {
    if (!booted || runMode != 2) {
        return;
    }
    timer.resume();
    signalWriter->writeBinSignal("GLB_CTRL", 1);
    runMode = 1;
}

void HILDeviceController::bootImage(const std::string& path) {
    released = false;
    booted = false;
    ready = false;
    runMode = 0;
    timer.stop();
    clearWriteFault();
    // Both reports are reset before the loader starts, since an answer to the previous image would
    // otherwise be taken for this one.
    bootStatusWatcher.accepted = false;
    bootStatusWatcher.refused = false;
    registerWriter->forgetReadBacks();
    setBootError("");
    bootLoader->setBinaryUrl(path);
    try {
        bootLoader->start();
    } catch (const std::exception& e) {
        // The loader may still count as started and finished from an earlier boot, as its start
        // throws before resetting that; left so, bootStep would declare the unit booted.
        bootLoader->stop();
        setBootError(e.what());
        // Passed on so that a caller waiting in runSyncRequest gets the reason too; for a plain
        // request, runRequests logs it.
        throw;
    }
}

// Lets go of the loaded project. A ready unit is stopped but stays booted, while a boot still
// under way is broken off; in both cases the unit then shows as idle until bootImage clears
// `released`.
void HILDeviceController::releaseImage() {
    if (booted && ready) {
        // Still booted, so that the write thread sends the stop and confirms it.
        stopRun();
    } else {
        bootLoader->stop();
        ready = false;
        setBooted(false);
    }
    released = true;
    runMode = 0;
    timer.stop();
    clearWriteFault();
    setBootError("");
    // The stop is already in frames: no name of the project let go may be written from here on.
    changeSignalTables([](Translator& tables) { tables.clear(); });
}

// Records why an image was turned down before any boot began. Unlike setBootError it logs nothing,
// and the state of the unit does not change.
void HILDeviceController::refuseImage(const std::string& message) {
    std::lock_guard<std::mutex> guard(bootErrorMutex);
    bootError = message;
}

void HILDeviceController::readSignalTables(const std::function<void(const Translator&)>& read) {
    // The callback runs under the lock the parse thread needs for its samples, so it should be
    // short and must not take that lock again.
    std::lock_guard<Spinlock> guard(parser->getNotificationSpinlock());
    read(*translator);
}

void HILDeviceController::changeSignalTables(const std::function<void(Translator&)>& change) {
    std::lock_guard<Spinlock> guard(parser->getNotificationSpinlock());
    change(*translator);
    // Cleared under the same lock as the change, so that no sample is decoded with entries cached
    // from the old tables.
    signalReader->clearCacheLocked();
}
