#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>

#include "model/resources/Resource.h"

// What a reader of documents answers, and the only way it says no: either the document, or why there is none, in
// words for the user.
// - unopened: the file could not be opened (gone, unreadable, or not a regular file); the reason names it.
// - refused: the file was read and holds no document of the reader's kind; the reason as the user is to read it, with
//   the line and column of the fault where the file has them, or empty when the reader cannot say.
// - failed: an error the reader does not judge came up under it (the library's own, a short read); its own words.
class [[nodiscard]] DocumentRead {
public:
    // Read; a reader that gives no document and cannot say why refuses without a reason.
    template <std::derived_from<Resource> Document>
    DocumentRead(std::unique_ptr<Document> read)
        : outcome(read != nullptr ? Outcome::Read : Outcome::Refused), document(std::move(read)) {}
    DocumentRead(std::nullptr_t) : outcome(Outcome::Refused) {}
    static DocumentRead unopenedFile(std::string reason);
    static DocumentRead refusal(std::string reason);
    static DocumentRead failure(std::string reason);

    DocumentRead(DocumentRead&&) noexcept = default;
    DocumentRead& operator=(DocumentRead&&) noexcept = default;

    bool ok() const { return document != nullptr; }
    bool unopened() const { return outcome == Outcome::Unopened; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool failed() const { return outcome == Outcome::Failed; }
    // Why there is no document; empty when read, or when a refusing reader could not say.
    const std::string& reason() const { return why; }
    // The document, handed over once; null when there is none.
    std::unique_ptr<Resource> take() { return std::move(document); }

private:
    enum class Outcome { Read, Unopened, Refused, Failed };

    DocumentRead(Outcome outcome, std::string reason);

    Outcome outcome = Outcome::Read;
    std::unique_ptr<Resource> document;
    std::string why;
};
