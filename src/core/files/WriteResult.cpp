/*
 * Builds the unsuccessful answers of a write through the refuse and fail of its base.
 */
#include "core/files/WriteResult.h"

#include <utility>

#include "core/SystemErrorText.h"

WriteResult WriteResult::refusal(std::string reason) {
    // Drops one stop at most; the emptiness check comes first because back() needs a character.
    if (!reason.empty() && reason.back() == '.') {
        reason.pop_back();
    }
    WriteResult result;
    result.refuse(std::move(reason));
    return result;
}

WriteResult WriteResult::failure(std::error_code code) {
    return failure(code, ostrel::system_error_text::reasonOf(code));
}

WriteResult WriteResult::failure(std::error_code code, std::string reason) {
    WriteResult result;
    result.fail(code, std::move(reason));
    return result;
}
