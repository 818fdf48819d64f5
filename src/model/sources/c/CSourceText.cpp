#include "model/sources/c/CSourceText.h"

#include <algorithm>

namespace ostrel::c_source {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The length of the backslash, blanks and line end that splice two lines at `at`, or 0 when none stands there.
std::size_t spliceLength(std::string_view source, std::size_t at) {
    if (source[at] != '\\') {
        return 0;
    }
    std::size_t end = at + 1;
    while (end < source.size() && isLineBlank(source[end])) {
        ++end;
    }
    if (end == source.size()) {
        return 0;
    }
    if (source[end] == '\n') {
        return end + 1 - at;
    }
    if (source[end] == '\r') {
        return end + (end + 1 < source.size() && source[end + 1] == '\n' ? 2 : 1) - at;
    }
    return 0;
}

std::string splicedLines(std::string_view source, std::vector<std::size_t>& splices) {
    std::string text;
    text.reserve(source.size());
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t splice = spliceLength(source, at);
        if (splice > 0) {
            splices.push_back(text.size());
            at += splice;
            continue;
        }
        const char c = source[at];
        if (c == '\r') {
            text += at + 1 < source.size() && source[at + 1] == '\n' ? ' ' : '\n';
        } else {
            text += c;
        }
        ++at;
    }
    return text;
}

void blank(std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        text[i] = ' ';
    }
}

// Past the literal that `closer` ends and whose opening quote is at `at`: after its closer, or at the line end that
// cuts it short. A backslash escapes the character behind it.
std::size_t pastLiteral(std::string_view text, std::size_t at, char closer) {
    std::size_t pos = at + 1;
    while (pos < text.size() && text[pos] != '\n') {
        if (text[pos] == closer) {
            return pos + 1;
        }
        pos += text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] != '\n' ? 2 : 1;
    }
    return pos;
}

// Where the line stands that is being read: only blanks so far, behind its # (a directive), behind the name of an
// #include, or anywhere else.
enum class LineState { Start, Hash, Include, Rest };

bool isIncludeName(std::string_view name) {
    return name == "include" || name == "include_next" || name == "import";
}

} // namespace

CleanText cleanText(std::string_view source) {
    CleanText result;
    result.text = splicedLines(source, result.splices);
    for (std::size_t at = result.text.find('\n'); at != npos; at = result.text.find('\n', at + 1)) {
        result.lineEnds.push_back(at);
    }
    std::string& text = result.text;
    // Once a search for a star-slash has failed, every later one fails too.
    bool closerAhead = true;
    LineState state = LineState::Start;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (c == '\n') {
            state = LineState::Start;
            ++pos;
        } else if (c == '/' && next == '/') {
            const std::size_t end = text.find('\n', pos);
            const std::size_t to = end == npos ? text.size() : end;
            blank(text, pos, to);
            pos = to;
        } else if (c == '/' && next == '*') {
            const std::size_t closer = closerAhead ? text.find("*/", pos + 2) : npos;
            closerAhead = closer != npos;
            const std::size_t to = closerAhead ? closer + 2 : text.size();
            if (!closerAhead) {
                result.unclosedComment = pos;
            }
            blank(text, pos, to);
            pos = to;
        } else if (isLineBlank(c)) {
            ++pos;
        } else if (c == '"' || c == '\'' || (c == '<' && state == LineState::Include)) {
            pos = pastLiteral(text, pos, c == '<' ? '>' : c);
            state = LineState::Rest;
        } else if (state == LineState::Start && (c == '#' || (c == '%' && next == ':'))) {
            pos += c == '#' ? 1 : 2;
            state = LineState::Hash;
        } else if (state == LineState::Hash && isIdentifierStart(c)) {
            std::size_t end = pos;
            while (end < text.size() && isIdentifierChar(text[end])) {
                ++end;
            }
            state = isIncludeName(std::string_view(text).substr(pos, end - pos)) ? LineState::Include : LineState::Rest;
            pos = end;
        } else {
            state = LineState::Rest;
            ++pos;
        }
    }
    return result;
}

std::size_t SourceLines::lineOf(std::size_t at) const {
    // A splice at `at` itself stands before the character there.
    const auto ends = std::lower_bound(lineEnds_.begin(), lineEnds_.end(), at) - lineEnds_.begin();
    const auto splices = std::upper_bound(splices_.begin(), splices_.end(), at) - splices_.begin();
    return 1 + static_cast<std::size_t>(ends) + static_cast<std::size_t>(splices);
}

} // namespace ostrel::c_source
