/*
 * Builds the two answers that say no: a refusal, whose message is its reason, and a failure, whose
 * message is the whole error's text.
 */
#include "core/files/EntryResult.h"

#include <utility>

#include "core/SystemErrorText.h"

EntryResult EntryResult::refusal(std::string reason) {
    EntryResult result;
    result.refuse(std::move(reason));
    // Read back from the result, since the argument was moved from above.
    result.told = result.reason();
    return result;
}

EntryResult EntryResult::failure(const std::filesystem::filesystem_error& error) {
    EntryResult result;
    result.fail(error.code(), ostrel::system_error_text::reasonOf(error.code()));
    result.told = ostrel::system_error_text::textOf(error);
    return result;
}
