#pragma once

#include "device/HILDeviceStateDTO.h"
#include "device/controller/StopTimer.h"
#include "device/protocol/DeviceComErrorListener.h"
#include "device/protocol/SingleRegisterReadListener.h"
#include "device/protocol/StreamFifo.h"
#include "device/protocol/TimeBaseProvider.h"
#include "device/signals/SignalReadListeners.h"
#include "device/transport/Spinlock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BootableDuplexStreamDevice;
class Bootloader;
class ReadListConfigurator;
class RegisterWriter;
class SignalReader;
class SignalWriter;
class StreamController;
class StreamParser;
class Translator;

// The host side of one plugged unit. It owns the unit's whole stack (transport, boot loader, signal tables, stream
// parser, output queue and input ring, register writer, signal reader and writer, read list) and three threads: the
// write thread (queued requests, boot steps, write confirmations, output), the read thread (transport to ring, while
// booted) and the parse thread (ring to frames to signal values, while booted).
//
// None of them polls: the write thread sleeps until a request or output is queued, the unit reports its boot, the link
// breaks or a timed check is due; the read thread sleeps in the transport's read and the parse thread until the ring
// holds bytes; both sleep until the unit is booted.
//
// Other threads act on the unit only through named requests, run in order on the write thread. A request may name an
// owner: it then runs only while its owner lives, and the owner is kept alive while it runs. Requests still queued
// when the controller is destroyed are dropped without running.
class HILDeviceController : public SingleSignalReadListener,
                            public MultiSignalReadListener,
                            public TimeBaseProvider,
                            public DeviceComErrorListener {
public:
    struct Request {
        std::function<void()> function;
        std::string name;
        std::weak_ptr<void> owner;
        bool owned = false;
    };

    struct ReadListConfiguration {
        std::vector<std::string> signals;
        std::uint16_t decimation = 0;
        bool withTime = false;
        bool triggerEnabled = false;
        // In the trigger signal's unit.
        double triggerLevel = 0.0;
        // 0 rising, otherwise falling.
        std::int32_t triggerEdge = 0;
        std::string triggerSignal;
    };

    static constexpr std::size_t kMaxReadListSlots = 15;
    // How long after the image is through the unit has to report whether it took it.
    static constexpr std::chrono::milliseconds kBootReportTimeout{3000};
    static constexpr std::uint8_t kMaxReadListId = 14;

    // The run-time clock reads the system clock, or the given one (tests move theirs by hand).
    HILDeviceController(std::unique_ptr<BootableDuplexStreamDevice> device, std::unique_ptr<Bootloader> bootLoader,
                        const std::string& serialNumber, std::uint64_t fifoCapacity = StreamFifo::kDefaultCapacity,
                        StopTimer::Now clock = {});
    ~HILDeviceController() override;

    HILDeviceController(const HILDeviceController&) = delete;
    HILDeviceController& operator=(const HILDeviceController&) = delete;

    // --- any thread ------------------------------------------------------------------------------------------
    void addRequest(std::function<void()> function, const std::string& name);
    // Runs only if owner still lives when its turn comes.
    void addRequest(std::weak_ptr<void> owner, std::function<void()> function, const std::string& name);
    // Queues the function and waits until the write thread has run it; rethrows what it threw. Throws
    // std::logic_error when called on the write thread, which would wait for itself.
    void runSyncRequest(std::function<void()> function, const std::string& name);
    HILDeviceStateDTO getDeviceState();
    double getTimeElapsed() override;
    // Why the last boot did not bring the unit up, or why the last image was refused before its boot; empty after a
    // good boot.
    std::string getBootError();
    const std::string& getSerialNumber() const { return serialNumber; }
    bool isBooted() const { return booted.load(); }
    // True once the link to the unit has broken; for good (discovery builds a new controller for a new link).
    bool isLost() const { return lost.load(); }
    // Called once, on the write thread, when the link is found broken, while the owner lives (and kept alive while
    // it runs). The unit is already idle and lost then.
    void addLinkLossListener(std::weak_ptr<void> owner, std::function<void()> listener);
    std::int32_t getRunMode() const { return runMode.load(); }
    // Register writes the unit did not read back in time, since the controller was made. Changes together with the
    // write fault: a reader that sees the count sees the fault text that counts them too.
    std::uint64_t getUnconfirmedWrites() const;
    // What the user is told about writes the unit did not confirm since the last run start or boot; empty when it
    // confirmed them all.
    std::string getWriteFault();
    // Called on the write thread with the fault's text each time a write goes unconfirmed, while the owner lives
    // (and kept alive while it runs).
    void addWriteFaultListener(std::weak_ptr<void> owner, std::function<void(const std::string&)> listener);
    // Expires when the controller starts to be destroyed; for callbacks that must not outlive it.
    std::weak_ptr<void> lifetime() const { return aliveToken; }
    // Lets other threads (the GUI's conversions of user values) read the signal tables while no request changes them.
    void readSignalTables(const std::function<void(const Translator&)>& read);
    void addMultiSignalListener(MultiSignalReadListener* listener);
    void removeMultiSignalListener(MultiSignalReadListener* listener);

    // --- listeners (parse and write threads) -----------------------------------------------------------------
    void signalRead(TimedSignalSample sample) override;
    void multiSignalRead(const TimedMultiSignalSample& sample) override;
    // While every listener does.
    bool acceptsBatches() override;
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override;
    // Logs warnings and errors; an unconfirmed write also becomes the unit's write fault.
    void comError(ComError code) override;
    // Write thread: the write fault names the last register.
    void writesNotConfirmed(const std::vector<Register>& writes) override;

    // --- write thread (inside requests) ----------------------------------------------------------------------
    virtual void setExecutionIndex(unsigned long index);
    // False when the name is not one of the unit's signals (nothing is written then).
    virtual bool writeRawSignal(const std::string& name, unsigned int value);
    virtual bool writeOperationsCompleted();
    // Programs a new read list and trigger; reading stays stopped until the next start.
    virtual void setReadList(ReadListConfiguration configuration);
    // The run command: from ready, restarts the run-time clock and the sample times, starts the read list, writes 1
    // to "GLB_CTRL" and enters running. Does nothing in any other state.
    void startRun();
    // The stop command: once booted, stops the clock, writes 3 and then 0 to "GLB_CTRL", stops the read list and
    // leaves running.
    void stopRun();
    // The resume command: from paused (run mode 2), resumes the run-time clock, writes 1 to "GLB_CTRL" and enters
    // running. Does nothing in any other state; nothing pauses a unit today.
    void resumeRun();
    // Boots the image file: the unit leaves ready or running and is booting until the image is through and the unit
    // has reported that it took it. Throws what
    // the boot loader's start throws (no path, unreadable or empty file); the unit is then idle.
    void bootImage(const std::string& path);
    // The host lets go of the unit's project: a running unit is stopped (its stop still reaches it), a boot under way
    // is abandoned, the signal tables are emptied and the boot error and write fault cleared. The unit is then idle
    // (state 0) until the next bootImage; nothing can start it meanwhile.
    void releaseImage();
    // An image refused before its boot (see HIL1Bootloader::imageFault): the message becomes the boot error, and the
    // unit keeps its state and what it runs.
    void refuseImage(const std::string& message);
    // Changes the signal tables under the parser's notification lock and forgets the reader's cached parameters.
    void changeSignalTables(const std::function<void(Translator&)>& change);

    // The parts, for the layers built on the controller. Use them on the write thread, or under the notification
    // lock where they are shared with the parse thread.
    Translator& getTranslator() { return *translator; }
    SignalReader& getSignalReader() { return *signalReader; }
    SignalWriter& getSignalWriter() { return *signalWriter; }
    ReadListConfigurator& getReadListConfigurator() { return *readListConfigurator; }
    RegisterWriter& getRegisterWriter() { return *registerWriter; }
    StreamParser& getParser() { return *parser; }
    StreamController& getStreamController() { return *streamController; }
    Spinlock& getNotificationLock();
    StopTimer& getTimer() { return timer; }
    std::uint8_t getReadListId() const { return readListId; }

private:
    // Watches read-backs for the unit's boot report, and wakes the write thread when it comes.
    class BootStatusWatcher : public SingleRegisterReadListener {
    public:
        explicit BootStatusWatcher(HILDeviceController& owner) : owner(owner) {}
        void registerRead(Register reg) override;
        std::atomic<bool> accepted{false};
        std::atomic<bool> refused{false};

    private:
        HILDeviceController& owner;
    };

    // While writes await their read-backs, how often the write thread looks at their ages.
    static constexpr std::chrono::milliseconds kConfirmationLook{100};
    // How soon a write that the link did not take is offered again.
    static constexpr std::chrono::milliseconds kWriteRetry{1};
    // A read that brought nothing is followed by this pause, so that a transport whose read does not wait cannot keep
    // the read thread busy.
    static constexpr std::chrono::milliseconds kEmptyReadPause{1};

    // Any thread: the write thread has something to look at.
    void wakeWriteThread();
    // Write thread: sleeps until woken, stopped, or the deadline.
    void waitForWork(std::chrono::steady_clock::time_point deadline);
    // Read and parse threads: sleep until the unit is booted (and its link whole) or the controller stops; false
    // when it stops.
    bool waitUntilBooted();
    void setBooted(bool value);

    void writeThreadTask();
    void readThreadTask();
    void parseThreadTask();
    void runRequests(std::deque<Request>& requests);
    // Write thread while not booted: one step of a streaming image. True while the image is still streaming.
    bool bootStep();
    // Write thread, once the image is through: reads the unit's boot report. False when the boot has ended here
    // (refused, or no report in time).
    bool checkBootReport();
    // Write thread: empties the output queue of a broken link, saying so the first time.
    void dropOutputOfBrokenLink();
    // Write thread, once: the unit becomes idle and lost, and the loss listeners hear of it.
    void loseLink();
    void setBootError(const std::string& message);
    // Unconfirmed writes (named, when known): counted, said in the log and to the write-fault listeners.
    void noteUnconfirmedWrites(const std::vector<std::string>& what);
    void clearWriteFault();

    std::unique_ptr<BootableDuplexStreamDevice> device;
    std::unique_ptr<Translator> translator;
    std::unique_ptr<Bootloader> bootLoader;
    std::string serialNumber;
    std::vector<MultiSignalReadListener*> multiSignalListeners;
    std::unique_ptr<StreamParser> parser;
    std::unique_ptr<StreamController> streamController;
    std::unique_ptr<RegisterWriter> registerWriter;
    std::unique_ptr<SignalReader> signalReader;
    std::unique_ptr<SignalWriter> signalWriter;
    std::unique_ptr<ReadListConfigurator> readListConfigurator;
    BootStatusWatcher bootStatusWatcher{*this};
    std::atomic<bool> running{false};
    // Guards the wake-ups of the threads (workPending and the waits on the two conditions).
    std::mutex wakeMutex;
    std::condition_variable workArrived;
    std::condition_variable bootChanged;
    bool workPending = false;
    // The image is through and the link is read; ready only once the unit has also reported that it took the image.
    std::atomic<bool> booted{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> lost{false};
    // The host let go of the unit's project (releaseImage): idle until the next boot, whatever the link does.
    std::atomic<bool> released{false};
    struct LinkLossListener {
        std::weak_ptr<void> owner;
        std::function<void()> listener;
    };
    std::mutex lossListenerMutex;
    std::vector<LinkLossListener> lossListeners;
    // When the image was through (write thread).
    std::chrono::steady_clock::time_point imageSentAt{};
    StopTimer timer;
    Spinlock listenerLock;
    std::uint8_t readListId = 0;
    std::atomic<std::int32_t> runMode{0};
    std::deque<Request> requestQueue;
    std::mutex requestMutex;
    // Held while a synchronous request is pending; a second caller sleeps on it.
    std::mutex syncLock;
    std::mutex bootErrorMutex;
    std::string bootError;
    struct WriteFaultListener {
        std::weak_ptr<void> owner;
        std::function<void(const std::string&)> listener;
    };
    // Guards the write fault, the counts of unconfirmed writes and the listeners: the count and the text that tells
    // of it change together.
    mutable std::mutex writeFaultMutex;
    std::string writeFault;
    std::uint64_t faultyWrites = 0;
    std::uint64_t unconfirmedWrites = 0;
    std::vector<WriteFaultListener> writeFaultListeners;
    // Write thread only.
    bool linkLossReported = false;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
    std::unique_ptr<std::thread> writeThread;
    std::unique_ptr<std::thread> readThread;
    std::unique_ptr<std::thread> parseThread;
};
