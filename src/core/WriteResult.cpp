/*
 * Builds refused and failed results: a refusal carries a reason alone, a failure also the system's
 * code, whose own message serves when no reason is given.
 */
#include "core/WriteResult.h"

#include <utility>

WriteResult WriteResult::refusal(std::string reason) {
    WriteResult result;
    result.outcome = Outcome::Refused;
    // Drops one closing full stop at most.
    if (!reason.empty() && reason.back() == '.') {
        reason.pop_back();
    }
    result.why = std::move(reason);
    return result;
}

WriteResult WriteResult::failure(std::error_code code) {
    return failure(code, code.message());
}

WriteResult WriteResult::failure(std::error_code code, std::string reason) {
    WriteResult result;
    result.outcome = Outcome::Failed;
    result.systemCode = code;
    result.why = std::move(reason);
    return result;
}
