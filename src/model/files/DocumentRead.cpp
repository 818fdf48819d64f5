/*
 * Builds the answers that carry no document: the private constructor leaves the pointer null, so
 * ok() is false even when the reason is empty.
 */
#include "model/files/DocumentRead.h"

#include <utility>

DocumentRead::DocumentRead(Outcome outcome, std::string reason) : outcome(outcome), why(std::move(reason)) {}

DocumentRead DocumentRead::unopenedFile(std::string reason) {
    return DocumentRead(Outcome::Unopened, std::move(reason));
}

DocumentRead DocumentRead::refusal(std::string reason) {
    return DocumentRead(Outcome::Refused, std::move(reason));
}

DocumentRead DocumentRead::failure(std::string reason) {
    return DocumentRead(Outcome::Failed, std::move(reason));
}
