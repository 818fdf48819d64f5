#include "model/files/yaml/YamlFile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <yaml-cpp/parser.h>

#include "core/Logger.h"
#include "core/PathSegmentName.h"
#include "model/files/yaml/YamlEvents.h"

namespace ostrel::yaml_file {

YAML::Node parse(std::istream& stream) {
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!isValidUtf8(text)) {
        YAML::Mark mark;
        advanceMark(mark, std::string_view(text).substr(0, firstInvalidUtf8(text)));
        throw YAML::ParserException(mark, "the file is not valid UTF-8");
    }
    // Every anchor starts with '&' and every alias with '*'; a text without either needs no first pass.
    if (text.find_first_of("&*") != std::string::npos) {
        std::istringstream firstPass(text);
        YAML::Parser parser(firstPass);
        AnchorRefusal refusal;
        parser.HandleNextDocument(refusal);
    }
    return YAML::Load(text);
}

std::optional<YAML::Node> load(std::istream& stream, std::string* refusal) {
    if (stream.fail()) { // fail() covers the bad bit as well; end-of-file alone does not count
        log << ERROR << "Error with stream state before parsing." << std::endl;
        stream.clear();
        stream.seekg(0);
    }
    try {
        return parse(stream);
    } catch (const YAML::Exception& error) {
        reportRefusal(error, refusal);
    }
    return std::nullopt;
}

std::string reasonOf(const YAML::Exception& error) {
    if (error.mark.is_null()) {
        return error.msg;
    }
    return "line " + std::to_string(static_cast<long long>(error.mark.line) + 1) + ", column " +
           std::to_string(static_cast<long long>(error.mark.column) + 1) + ": " + error.msg;
}

std::string refuseContent(const YAML::Exception& error) {
    std::string reason = reasonOf(error);
    log << ERROR << "Invalid content: " << reason << std::endl;
    return reason;
}

void reportRefusal(const YAML::Exception& error, std::string* refusal) {
    const bool syntax = dynamic_cast<const YAML::ParserException*>(&error) != nullptr;
    const std::string reason = reasonOf(error);
    log << ERROR << (syntax ? "Parsing error: " : "General YAML Exception: ") << reason << std::endl;
    if (refusal != nullptr) {
        *refusal = reason;
    }
}

std::size_t firstInvalidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A sequence the text's end cuts short is invalid, and so is the substring that holds it.
        if (!isValidUtf8(text.substr(at, length))) {
            return at;
        }
        at += length;
    }
    return text.size();
}

void advanceMark(YAML::Mark& mark, std::string_view text) {
    const auto moved = [](int from, std::size_t by) {
        constexpr int most = std::numeric_limits<int>::max();
        return by >= static_cast<std::size_t>(most - from) ? most : from + static_cast<int>(by);
    };
    mark.pos = moved(mark.pos, text.size());
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        mark.column = moved(mark.column, text.size());
        return;
    }
    mark.line = moved(mark.line, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    mark.column = moved(0, text.size() - lastBreak - 1);
}

std::vector<char> bytesOf(const YAML::Emitter& emitter) {
    const char* text = emitter.c_str();
    return std::vector<char>(text, text + emitter.size());
}

std::string toText(const YAML::Node& node) {
    return checkedText(node.as<std::string>(), node.Mark());
}

std::string toName(const YAML::Node& node, const char* what) {
    return checkedName(node.as<std::string>(), node.Mark(), what);
}

std::string checkedText(std::string text, const YAML::Mark& mark) {
    if (!isValidUtf8(text)) { // an escape can name what the bytes of the file could not hold
        throw YAML::Exception(mark, "the text \"" + printable(text) + "\" is not valid UTF-8");
    }
    return text;
}

std::string checkedName(std::string name, const YAML::Mark& mark, const char* what) {
    name = checkedText(std::move(name), mark);
    if (!isPlainText(name)) {
        throw YAML::Exception(mark, std::string("the ") + what + " \"" + printable(name) +
                                        "\" holds a control character or invalid UTF-8");
    }
    return name;
}

std::int32_t toInt(const YAML::Node& node) {
    return node.as<std::int32_t>();
}

bool toBool(const YAML::Node& node) {
    return node.as<bool>();
}

void requireText(std::string_view text, const char* what) {
    if (!isValidUtf8(text)) {
        throw std::runtime_error(std::string("The ") + what + " \"" + printable(text) + "\" is not valid UTF-8.");
    }
}

void requireName(std::string_view name, const char* what) {
    if (!isPlainText(name)) {
        throw std::runtime_error(std::string("The ") + what + " \"" + printable(name) +
                                 "\" holds a control character or invalid UTF-8.");
    }
}

void emitText(YAML::Emitter& out, const std::string& text) {
    if (isPlainText(text)) {
        out << text;
    } else {
        out << YAML::DoubleQuoted << text;
    }
}

namespace {

// The longest simple key the reader takes, in characters as written.
constexpr std::size_t kLongestSimpleKey = 1024;

// At least as many characters as the emitter writes for the text: its bytes, two quotes, and at most three more
// for each byte it may escape or double ("\x1F" for a control byte, "\"" or "''" for a quote, "\xA0" or
// "\uFEFF" for the two or three bytes of a character it does not write as it is).
std::size_t writtenLengthBound(std::string_view text) {
    std::size_t bound = text.size() + 2;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '\'') {
            bound += 3;
        }
    }
    return bound;
}

} // namespace

void emitKey(YAML::Emitter& out, const std::string& key) {
    out << YAML::Key;
    if (writtenLengthBound(key) > kLongestSimpleKey) {
        out << YAML::LongKey;
    }
    out << key;
}

std::string printable(std::string_view text) {
    constexpr std::size_t kShown = 80;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (text.size() > kShown) {
        shown += "...";
    }
    return shown;
}

} // namespace ostrel::yaml_file
