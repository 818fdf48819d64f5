#pragma once

#include "device/transport/Spinlock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes one signal log file (extension "oslog"): the header when it is configured, then one record per sample.
// Configuring and closing come from the GUI thread, records from the unit's parse thread; a spinlock keeps them
// apart. Records are gathered in a buffer of its own and reach the file when it fills, on close and on the next
// configuration.
//
// A log that the studio could not read back is never started: more signals than the reader accepts, or a name with
// a zero byte, is refused. Nor is a log written anywhere but into a regular file that it makes or may overwrite: a
// link at the file's name (which could lead anywhere), a pipe, a device or a folder there is refused, never opened.
// The folder of the file may be reached through links. A file that stops taking bytes (disk full) or reaches the size
// limit is closed at once and the caller told to stop recording.
class LogBufferController {
public:
    enum class RecordResult {
        Written,
        // No file is open, or the record does not fit the header; nothing was written.
        Refused,
        // The file failed or reached its size limit and has been closed; recording must stop.
        Stopped,
    };

    // What a configuration does with a regular file already at its name.
    enum class ExistingFile {
        Overwrite,
        Refuse,
    };

    static constexpr std::size_t kDefaultBufferBytes = 1 << 20;

    explicit LogBufferController(std::size_t bufferBytes = kDefaultBufferBytes);
    ~LogBufferController();

    LogBufferController(const LogBufferController&) = delete;
    LogBufferController& operator=(const LogBufferController&) = delete;

    // A log file made and given its header, not yet taking records. Its file is closed when it is dropped untaken.
    struct StartedLog {
        StartedLog() = default;
        StartedLog(StartedLog&& other) noexcept;
        StartedLog& operator=(StartedLog&&) = delete;
        ~StartedLog();

        std::vector<std::string> signals;
        std::string url;
        int file = -1;
        std::uint64_t headerBytes = 0;
    };

    // Creates the file at `url` (or puts a new file in the place of the one there, as `existing` allows) and writes
    // its header, taking no lock: the file being recorded meanwhile goes on taking records. None, with an ERROR saying
    // why, when the log cannot be started. When it is something in the way at the file's name that keeps the log from
    // starting, `refusal` (when given) names it for the user ("<path> is a link to <target>; ...").
    std::optional<StartedLog> start(std::vector<std::string> signals, const std::string& url,
                                    ExistingFile existing = ExistingFile::Overwrite,
                                    std::string* refusal = nullptr) const;
    // Closes the open file and records into the started one from now on.
    void take(StartedLog started);
    // Closes the open file and records nothing, for a log of these signals at `url` that could not be started.
    void drop(std::vector<std::string> signals, const std::string& url);
    // start, then take or drop: false when the log cannot be started; no file is open then.
    bool configure(std::vector<std::string> signals, const std::string& url,
                   ExistingFile existing = ExistingFile::Overwrite, std::string* refusal = nullptr);
    // Appends one record of the time and one value per signal, in header order.
    RecordResult writeRecord(double time, const std::vector<double>& values);
    // writeRecord for count records in turn: record r has the time times[r] and the values columns[k][r], one column
    // per signal in header order. Stops at the first record that is not Written and returns its result.
    RecordResult writeRecords(const double* times, const std::vector<const double*>& columns, std::size_t count);
    // Writes what is buffered and closes the file; false when that failed (an ERROR says so).
    bool close();

    // Largest size of a log file in bytes, header included; 0 for no limit. Applies from the next record.
    void setSizeLimit(std::uint64_t bytes);
    std::uint64_t getSizeLimit();

    bool isOpen();
    std::vector<std::string> getSignals();
    std::string getUrl();
    // Bytes of the open (or last) file, header and buffered records included.
    std::uint64_t getBytesWritten();

private:
    // Hands bytes to the open file; false, and the file marked failed, when it does not take them all.
    bool writeLocked(const char* data, std::size_t size);
    void closeFileLocked();
    // Refuses a record of valueCount values when no file takes it (reported once).
    bool refuseLocked(std::size_t valueCount);
    bool flushLocked();
    bool closeLocked();
    void stopLocked(const std::string& why, bool asError);
    // Room for one more record of `size` bytes: false, the log stopped with its reason, when the size limit is
    // reached or the buffer cannot be flushed to make room.
    bool makeRoomLocked(std::size_t size);
    // A record larger than the whole buffer, written on its own; false, the log stopped, when the write failed.
    bool writeAloneLocked(double time, const std::vector<double>& values, std::size_t size);

    std::vector<std::string> signals;
    std::string url;
    // The open file, -1 for none; `failed` once it did not take what was written.
    int file = -1;
    bool failed = false;
    Spinlock lock;

    // Encoded records not yet handed to the file; its size is the capacity.
    std::vector<char> buffer;
    std::size_t buffered = 0;
    std::uint64_t bytesWritten = 0;
    std::uint64_t sizeLimit = 0;
    // Set once a refused record has been reported, so that a misconfigured log says so once, not per sample.
    bool refusalReported = false;
};
