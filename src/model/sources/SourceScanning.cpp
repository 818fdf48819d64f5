#include "model/sources/SourceScanning.h"

namespace ostrel::source_scan {

std::size_t skipSpace(std::string_view text, std::size_t from) {
    while (from < text.size() && isSpace(text[from])) {
        ++from;
    }
    return from;
}

std::size_t skipWord(std::string_view text, std::size_t from) {
    while (from < text.size() && isWord(text[from])) {
        ++from;
    }
    return from;
}

bool startsWithAt(std::string_view text, std::size_t at, std::string_view word) {
    return at <= text.size() && text.substr(at).starts_with(word);
}

std::string stripComments(std::string_view text) {
    std::string withoutLines;
    withoutLines.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find("//", pos);
        if (start == std::string_view::npos) {
            withoutLines.append(text.substr(pos));
            break;
        }
        withoutLines.append(text.substr(pos, start - pos));
        const std::size_t end = text.find_first_of("\n\r", start + 2);
        pos = end == std::string_view::npos ? text.size() : end;
    }

    const std::string_view rest = withoutLines;
    std::string result;
    result.reserve(rest.size());
    pos = 0;
    while (pos < rest.size()) {
        const std::size_t start = rest.find("/*", pos);
        const std::size_t end = start == std::string_view::npos ? start : rest.find("*/", start + 2);
        // Without a closing star-slash behind the first opener, no later opener has one either.
        if (end == std::string_view::npos) {
            result.append(rest.substr(pos));
            break;
        }
        result.append(rest.substr(pos, start - pos));
        pos = end + 2;
    }
    return result;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!isWord(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t end = skipWord(text, pos);
        result.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

AnchorFinder::AnchorFinder(std::string_view text, char anchor, TailCheck tailOk)
    : text_(text), anchor_(anchor), tailOk_(tailOk), nothingFrom_(text.size()) {}

std::size_t AnchorFinder::find(std::size_t from) {
    if (from >= nothingFrom_) {
        return std::string_view::npos;
    }
    if (haveLast_ && from >= lastFrom_ && from <= lastFound_) {
        return lastFound_;
    }
    std::size_t pos = from;
    while (pos < nothingFrom_) {
        pos = text_.find(anchor_, pos);
        if (pos == std::string_view::npos || pos >= nothingFrom_) {
            break;
        }
        if (tailOk_(text_, pos + 1)) {
            haveLast_ = true;
            lastFrom_ = from;
            lastFound_ = pos;
            return pos;
        }
        ++pos;
    }
    nothingFrom_ = from;
    return std::string_view::npos;
}

} // namespace ostrel::source_scan
