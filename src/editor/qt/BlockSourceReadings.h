#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "model/sources/BlockSourceReading.h"

// Where the readings of block sources run, one job each.
class BlockReadingExecutor {
public:
    virtual ~BlockReadingExecutor() = default;
    // Runs the job once, on any thread, now or later. The job holds everything it touches.
    virtual void execute(std::function<void()> job) = 0;
};

// A pool of threads of the readings' own. A job still running when its editor closes finishes there, its reading
// dropped; one still running when the application object goes (a reading stuck on a disk that stalls) ends by itself,
// waited for by no one (see WorkerPool).
class PooledBlockReadingExecutor final : public BlockReadingExecutor {
public:
    void execute(std::function<void()> job) override;
};

// One block source as a block reads it: its language, its path resolved from the project, and the project folder
// its includes must lie in.
struct BlockSource {
    ostrel::BlockLanguage language = ostrel::BlockLanguage::Verilog;
    std::string path;
    std::string projectFolder;

    bool operator<(const BlockSource& other) const {
        return std::tie(language, path, projectFolder) < std::tie(other.language, other.path, other.projectFolder);
    }
    bool operator==(const BlockSource&) const = default;
};

// The readings of the block sources of one circuit board, made beside the window: the window never reads a block
// source, nor looks at its files (a disk may stall). A reading is kept and shown at once; each time it is asked for, a
// job on the executor looks whether the files it read still hold (their stamps; a file written within the disk's clock
// tick is read again) and reads the source again where they do not, one job per source at a time. What a job made is
// handed to the arrival on the window's thread; a job that finishes after the readings have gone hands nothing over.
// Meanwhile a block whose source was never read shows that it is being read.
class BlockSourceReadings {
public:
    using Reading = std::shared_ptr<const ostrel::BlockSourceReading>;
    // Given the new reading, or null where the job found the kept one still holding.
    using Arrival = std::function<void(const BlockSource& source, const ostrel::BlockSourceReading* reading)>;
    // Numbers the jobs' looks at the files in the order they are made: a reading confirmed by a look numbered n or
    // later was true of the files at some moment after nextLook() gave n.
    using LookNumber = std::uint64_t;

    explicit BlockSourceReadings(std::shared_ptr<BlockReadingExecutor> executor);
    ~BlockSourceReadings();

    BlockSourceReadings(const BlockSourceReadings&) = delete;
    BlockSourceReadings& operator=(const BlockSourceReadings&) = delete;

    // Runs the jobs started from now on; those under way finish where they are.
    void setExecutor(std::shared_ptr<BlockReadingExecutor> jobs) { executor = std::move(jobs); }
    // Takes the outcome of each job, on the window's thread, once it is kept.
    void setArrival(Arrival taken) { arrival = std::move(taken); }

    // The number the next look will have: a caller that must use only what the files hold after now asks for readings
    // confirmed since it.
    LookNumber nextLook() const;
    // The kept reading of the source, null while it has none; a look at its files is started unless one runs. With
    // `confirmedSince`, null too while the kept reading was not confirmed by a look numbered so or later.
    Reading readingFor(const BlockSource& source, LookNumber confirmedSince = 0);
    // Whether a job reads the source, or looks at its files.
    bool isReading(const BlockSource& source) const { return running.count(source) != 0; }
    // Whether a job reads any source, or looks at its files.
    bool readsAny() const { return !running.empty(); }

private:
    struct Mailbox;

    // A reading and the number of the last look that found it true of the files.
    struct Kept {
        Reading reading;
        LookNumber confirmedBy = 0;
    };

    void start(const BlockSource& source, Reading known);
    void arrived(const BlockSource& source, Reading reading, LookNumber look);

    std::map<BlockSource, Kept> kept;
    std::set<BlockSource> running;
    std::shared_ptr<BlockReadingExecutor> executor;
    Arrival arrival;
    // What the jobs hand their readings to; emptied when the readings go.
    std::shared_ptr<Mailbox> mailbox;
    // The readings arrive as calls queued on the window's thread for this object, which takes them along when it goes.
    QObject receiver;
};
