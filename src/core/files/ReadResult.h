#pragma once

#include <string>
#include <system_error>

// What a read of a file answers, and the only way the reads of the file layer say no, as WriteResult is for the
// writes: either the file was read, or the answer holds why not, in the reader's words for the user, naming the file
// ("<path> is not a plain file (a pipe); nothing is read from it", "<path>: No such file or directory"), with the
// system's code where it was the system that said no.
class [[nodiscard]] ReadResult {
public:
    // Read.
    ReadResult() = default;
    // Not read, and why; `code` is the system's, when it had its say.
    static ReadResult refusal(std::string reason, std::error_code code = {});

    bool ok() const { return !refused; }
    // Why not, naming the file, as one clause without a closing full stop; empty when read.
    const std::string& reason() const { return why; }
    // The system's code of the refusal, when the system refused; empty otherwise (not a plain file, too large).
    std::error_code code() const { return systemCode; }

private:
    bool refused = false;
    std::string why;
    std::error_code systemCode;
};
