#include "core/files/WriteResult.h"

#include <utility>

#include "core/SystemErrorText.h"

WriteResult WriteResult::refusal(std::string reason) {
    WriteResult result;
    result.outcome = Outcome::Refused;
    if (!reason.empty() && reason.back() == '.') {
        reason.pop_back();
    }
    result.why = std::move(reason);
    return result;
}

WriteResult WriteResult::failure(std::error_code code) {
    return failure(code, ostrel::system_error_text::reasonOf(code));
}

WriteResult WriteResult::failure(std::error_code code, std::string reason) {
    WriteResult result;
    result.outcome = Outcome::Failed;
    result.systemCode = code;
    result.why = std::move(reason);
    return result;
}
