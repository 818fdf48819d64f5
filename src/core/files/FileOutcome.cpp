/*
 * Moves an outcome off Done and stores the reason; only a failure brings a code.
 */
#include "core/files/FileOutcome.h"

#include <utility>

void FileOutcome::refuse(std::string reason) {
    outcome = Outcome::Refused;
    why = std::move(reason);
}

void FileOutcome::fail(std::error_code code, std::string reason) {
    outcome = Outcome::Failed;
    systemCode = code;
    why = std::move(reason);
}
