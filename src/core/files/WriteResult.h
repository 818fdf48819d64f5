#pragma once

#include <string>
#include <system_error>

// What a write of a file answers, and the only way it says no: it never throws for what stands in its way or what the
// system refused. Either the file was written, or the answer holds why not, in words for the user:
// - refused: something at the name is neither written through nor replaced (a link, a folder, a pipe, a device, a
//   socket, a file where a new one was to be made), or the source of a copy is not read (the reader's words, naming
//   it). Nothing was written.
// - failed: the system said no (a full disk, no permission, a folder missing on the way). The old content, if any, is
//   as it was.
class [[nodiscard]] WriteResult {
public:
    // Written.
    WriteResult() = default;
    // Refused, saying what is in the way; a closing full stop is dropped.
    static WriteResult refusal(std::string reason);
    // Failed for the system's reason, told in its own words unless other words are given.
    static WriteResult failure(std::error_code code);
    static WriteResult failure(std::error_code code, std::string reason);

    bool ok() const { return outcome == Outcome::Written; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool failed() const { return outcome == Outcome::Failed; }
    // Why not, as one clause without a closing full stop, to follow "could not save ...: ": the system's words for a
    // failure ("No space left on device"), what stands in the way for a refusal ("/p/main.yml is a link to /x;
    // nothing is written through it or over it"). Empty when written.
    const std::string& reason() const { return why; }
    // The system's code of a failure; empty otherwise.
    std::error_code code() const { return systemCode; }

private:
    enum class Outcome { Written, Refused, Failed };

    Outcome outcome = Outcome::Written;
    std::string why;
    std::error_code systemCode;
};
