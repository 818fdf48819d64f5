#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "core/system/ThreadClock.h"

namespace ostrel {

// What one reading of a block source may take where it has to be quick: bytes that the source and every file its
// include directives bring in draw on, each time they bring it in, counted by the size the file has when it is looked
// at, before it is read; and the text that its macros make where they are used, counted as it is made (a few hundred
// bytes of macros may stand for megabytes), with the text looked through again for their arguments. Where it is given
// one, the reading also has a time: the processor time of the thread that reads, from when the allowance is made, so
// that a machine several times slower spends no longer on it (what a byte costs differs by the machine, a build with
// the sanitizers, and the kind of text). Once something does not fit, the reading has ended: nothing more is read or
// expanded for it, and what it found is not used (a reading without the bound makes it instead).
class ReadingAllowance {
public:
    // What each include takes at least, read or not: it costs a look at the file system, so that a source naming
    // many files makes a bounded number of looks.
    static constexpr std::size_t kLeastIncludeBytes = std::size_t{1} << 10;
    // How often the clock is looked at: once in so many draws on the allowance, each of which stands for a macro's
    // use, a token a macro brings or a file, so that the looks cost little beside them while the time stays bounded
    // to within a fraction of a millisecond.
    static constexpr unsigned kDrawsPerLookAtTheClock = 64;

    explicit ReadingAllowance(std::size_t bytes) : left(bytes) {}
    // The allowance of `bytes` and of `time` of the calling thread's processor, which must make the whole reading.
    ReadingAllowance(std::size_t bytes, std::chrono::nanoseconds time);

    // Whether `bytes` are left, and time; when not, the reading ends. Takes nothing.
    bool has(std::size_t bytes);
    // Takes `bytes` when they are left, and time; when not, the reading ends, and nothing is taken.
    bool take(std::size_t bytes);
    // Ends the reading: something could not be told within the allowance.
    void end() { ended = true; }

    std::size_t bytesLeft() const { return ended ? 0 : left; }
    bool hasEnded() const { return ended; }

private:
    // False once the time is spent; looks at the clock only every kDrawsPerLookAtTheClock calls.
    bool hasTime();

    std::size_t left;
    bool ended = false;
    std::optional<ThreadProcessorClock::time_point> until;
    unsigned draws = 0;
};

} // namespace ostrel
