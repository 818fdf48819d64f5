#pragma once

#include <string>
#include <system_error>

#include "core/files/FileOutcome.h"

// What a write of a file answers, and the only way it says no: it never throws for what stands in its way or what the
// system refused. Either the file was written, or the answer holds why not, in words for the user:
// - refused: something at the name is neither written through nor replaced (a link, a folder, a pipe, a device, a
//   socket, a file where a new one was to be made), or the source of a copy is not read (the reader's words, naming
//   it). Nothing was written.
// - failed: the system said no (a full disk, no permission, a folder missing on the way). The old content, if any, is
//   as it was.
// The reason follows "could not save ...: ": the system's words for a failure ("No space left on device"), what stands
// in the way for a refusal ("/p/main.yml is a link to /x; nothing is written through it or over it").
class [[nodiscard]] WriteResult : public FileOutcome {
public:
    // Written.
    WriteResult() = default;
    // Refused, saying what is in the way; a closing full stop is dropped.
    static WriteResult refusal(std::string reason);
    // Failed for the system's reason, told in its own words unless other words are given.
    static WriteResult failure(std::error_code code);
    static WriteResult failure(std::error_code code, std::string reason);
};
