/*
 * Builds the refused answer; a default-constructed result already means the file was read.
 */
#include "core/files/ReadResult.h"

#include <utility>

ReadResult ReadResult::refusal(std::string reason, std::error_code code) {
    ReadResult result;
    result.refused = true;
    result.why = std::move(reason);
    result.systemCode = code;
    return result;
}
