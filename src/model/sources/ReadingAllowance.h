#pragma once

#include <cstddef>

namespace ostrel {

// What one reading of a block source may take where it has to be quick: bytes that the source and every file its
// include directives bring in draw on, each time they bring it in, counted by the size the file has when it is looked
// at, before it is read; and the text that its macros make where they are used, counted as it is made (a few hundred
// bytes of macros may stand for megabytes), with the text looked through again for their arguments. Once something does
// not fit, the reading has ended: nothing more is read or expanded for it, and what it found is not used (a reading
// without the bound makes it instead).
class ReadingAllowance {
public:
    // What each include takes at least, read or not: it costs a look at the file system, so that a source naming
    // many files makes a bounded number of looks.
    static constexpr std::size_t kLeastIncludeBytes = std::size_t{1} << 10;

    explicit ReadingAllowance(std::size_t bytes) : left(bytes) {}

    // Whether `bytes` are left; when not, the reading ends. Takes nothing.
    bool has(std::size_t bytes);
    // Takes `bytes` when they are left; when not, the reading ends, and nothing is taken.
    bool take(std::size_t bytes);
    // Ends the reading: something could not be told within the allowance.
    void end() { ended = true; }

    std::size_t bytesLeft() const { return ended ? 0 : left; }
    bool hasEnded() const { return ended; }

private:
    std::size_t left;
    bool ended = false;
};

} // namespace ostrel
