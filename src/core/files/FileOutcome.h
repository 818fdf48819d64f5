#pragma once

#include <string>
#include <system_error>

// How a job of the file layer that changes or looks at what is on disk ends, the same for the writes (WriteResult)
// and the jobs on entries (EntryResult): done; refused, for what stands in the way, nothing changed; or failed, for
// the system's reason, with its code.
class FileOutcome {
public:
    bool ok() const { return outcome == Outcome::Done; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool failed() const { return outcome == Outcome::Failed; }
    // Why not, as one clause without a closing full stop: the system's words for a failure ("No space left on
    // device"), what stands in the way for a refusal. Empty when done.
    const std::string& reason() const { return why; }
    // The system's code of a failure; empty otherwise.
    std::error_code code() const { return systemCode; }

protected:
    FileOutcome() = default;
    void refuse(std::string reason);
    void fail(std::error_code code, std::string reason);

private:
    enum class Outcome { Done, Refused, Failed };

    Outcome outcome = Outcome::Done;
    std::string why;
    std::error_code systemCode;
};
