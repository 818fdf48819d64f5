#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "model/files/DocumentRead.h"

namespace ostrel::oslog {

// Whether a read that gave no log refused the file (not a log, or a damaged one) or failed to read it.
enum class ReadVerdict { Refused, Failed };

// Runs a read: a file that is not a log is refused, in the log's own words; an error under the read (no memory, the
// file not read to its end) fails it, in words for the user. Nothing is thrown to the caller.
template <typename Read> DocumentRead guarded(Read&& read) {
    std::string refusal;
    ReadVerdict verdict = ReadVerdict::Refused;
    try {
        if (std::unique_ptr<Resource> log = read(refusal, verdict)) {
            return log;
        }
        return verdict == ReadVerdict::Failed ? DocumentRead::failure(std::move(refusal))
                                              : DocumentRead::refusal(std::move(refusal));
    } catch (const std::bad_alloc&) {
        ostrel::log << ostrel::ERROR << "Not enough memory to read the log file." << std::endl;
        refusal = "there is not enough memory to read it";
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error reading the log file: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        refusal = std::string("it could not be read: ") + ostrel::system_error_text::textOf(error);
    } catch (...) {
        ostrel::log << ostrel::ERROR << "Error reading the log file." << std::endl;
        refusal = "it could not be read";
    }
    return DocumentRead::failure(std::move(refusal));
}

} // namespace ostrel::oslog
