#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "model/sources/BlockSourceReading.h"

// Where the readings of large block sources run, one job each.
class BlockReadingExecutor {
public:
    virtual ~BlockReadingExecutor() = default;
    // Runs the job once, on any thread, now or later. The job holds everything it touches.
    virtual void execute(std::function<void()> job) = 0;
};

// A pool of threads of the readings' own, below the window's priority. A job still running when its editor closes
// finishes there, its reading dropped; the application object waits for the pool when it goes.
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

// The readings of the block sources of one circuit board, so that the window never reads a large source itself.
// A reading is kept while the files it read are unchanged (their stamps, a few looks at the disk); a small source is
// read at once, as long as that takes less than a frame (see kReadAtOnceWithin); a large one, or a small one whose
// includes bring in much or whose macros make much, is read by a job on the executor, one job per source at a time, and
// its reading is handed to the arrival on the window's thread. Meanwhile the caller shows that it is being read. A job
// that finishes after the readings have gone hands nothing over.
class BlockSourceReadings {
public:
    // Sources smaller than this (with the files they included when last read) are read at once, as long as the
    // source and every file its includes bring in hold at most this many bytes, each file's size looked at before it
    // is read, with the text their macros make counted too, as it is made (see readBlockSourcePortsWithin): the
    // densest text, a Verilog header of ranged ports, parses at about 13 MB/s; C sources and comments parse faster.
    static constexpr std::int64_t kReadAtOnceBelowBytes = std::int64_t{64} << 10;
    // ... and as long as the reading takes at most this much of the window thread's processor: what a byte costs
    // differs by the text (a macro's use that writes nothing costs as much as one that writes much), by the machine
    // and by the build (the sanitizers read 4-5 times slower), so the bytes alone let a slow machine spend a multiple
    // of a frame. The time the thread stands in the processor's queue is no part of it: on a loaded machine the
    // reading is not cut short for other programs' turns. Past it, the source is read beside the window.
    static constexpr std::chrono::milliseconds kReadAtOnceWithin{4};

    using Reading = std::shared_ptr<const ostrel::BlockSourceReading>;
    using Arrival = std::function<void(const BlockSource& source, const ostrel::BlockSourceReading& reading)>;

    explicit BlockSourceReadings(std::shared_ptr<BlockReadingExecutor> executor);
    ~BlockSourceReadings();

    BlockSourceReadings(const BlockSourceReadings&) = delete;
    BlockSourceReadings& operator=(const BlockSourceReadings&) = delete;

    // Runs the jobs started from now on; those under way finish where they are.
    void setExecutor(std::shared_ptr<BlockReadingExecutor> jobs) { executor = std::move(jobs); }
    // Takes the readings of the jobs, on the window's thread, once each is cached.
    void setArrival(Arrival taken) { arrival = std::move(taken); }

    // The reading to show for the source now: the kept one while its files are unchanged, else a reading made at
    // once for a small source that includes little. Null while any other is being read: its job is started unless one
    // runs.
    Reading readingFor(const BlockSource& source);
    // Whether a job reads the source.
    bool isReading(const BlockSource& source) const { return running.count(source) != 0; }

private:
    struct Mailbox;

    void start(const BlockSource& source);
    void arrived(const BlockSource& source, Reading reading);

    std::map<BlockSource, Reading> kept;
    std::set<BlockSource> running;
    std::shared_ptr<BlockReadingExecutor> executor;
    Arrival arrival;
    // What the jobs hand their readings to; emptied when the readings go.
    std::shared_ptr<Mailbox> mailbox;
    // The readings arrive as calls queued on the window's thread for this object, which takes them along when it goes.
    QObject receiver;
};
