#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Keeps a failing disk from ending the process through a file mapped from it.
//
// A read of a mapped file whose page the system cannot bring in (the disk pulled out, a bad block, a loop device whose
// image was cut) is a bus error (SIGBUS), which ends the process. The ranges the process maps are guarded here: a bus
// error inside one has the whole range replaced by pages of zeros at once, at the same addresses, so that the read
// goes on (reading zeros), and the range is marked failed; whoever owns it is told through a pipe, and from then on
// must show nothing read from it. A bus error anywhere else ends the process as it would have without the guard: the
// handler that was there before takes it back and the error comes again.
//
// The handler is one for the process, installed once; it reads the ranges without a lock, as a signal handler must.
class MappedRangeGuard {
public:
    // What is at a guarded range's addresses.
    enum class Pages : int {
        File,     // the file's pages: a read may fail
        Settling, // the file's pages, about to be replaced by its owner: a failed read waits for that
        Settled,  // pages of the process's own (a copy, or zeros): nothing at them can fail
        Failed,   // zeros, put there when a read failed
    };

    // Installs the handler, once for the process; false where it cannot be.
    static bool install();

    // Guards the range [base, base + size) from now on: a failed read in it writes `word` to the pipe `notices`.
    // None when every place in the table is taken.
    static std::optional<int> guard(const void* base, std::size_t size, int notices, int word);
    // The range is no longer guarded, before it is unmapped: a bus error there is no longer the guard's.
    static void release(int place);

    static Pages pages(int place);
    // Where in the range a read first failed, from its start; meaningful once the pages are Failed.
    static std::size_t failedAt(int place);
    // File -> Settling, before the owner puts pages of its own in place: false when a read failed first.
    static bool settle(int place);
    // Settling -> File: the owner's pages could not be put in place.
    static void unsettle(int place);
    // File or Settling -> Settled, once the owner's pages are in place; Failed stays Failed.
    static void settled(int place);
};
