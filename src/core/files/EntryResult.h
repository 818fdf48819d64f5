#pragma once

#include <filesystem>
#include <string>

#include "core/files/FileOutcome.h"

// What a job of DiskEntries answers when it may be kept from doing what it is asked, and the only way those jobs say
// no, as ReadResult and WriteResult are for the reads and the writes: never a throw, never a log line alone. Either it
// was done, or the answer holds why not:
// - refused: what is, or is not, at the path stands in the way (something where a folder is to be made or a name to
//   be taken, nothing to remove, a link that leads nowhere). Nothing was changed.
// - failed: the system said no (a permission on the way, a name too long for the file system, a full disk).
class [[nodiscard]] EntryResult : public FileOutcome {
public:
    // Done.
    EntryResult() = default;
    // Refused, saying what stands in the way.
    static EntryResult refusal(std::string reason);
    // Failed for the system's reason; `error` names what was asked of which path, as std::filesystem tells it.
    static EntryResult failure(const std::filesystem::filesystem_error& error);

    // Why not, naming what was asked of which path, for a message that does not: a failure as std::filesystem tells
    // it, the system's words in English ("filesystem error: status: Permission denied [/p/circuit]"); the reason of a
    // refusal. Empty when done.
    const std::string& message() const { return told; }

private:
    std::string told;
};
