#include "model/files/YamlFile.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "core/Logger.h"
#include "core/PathSegmentName.h"

namespace ostrel::yaml_file {

namespace {

// Stops the first pass at the first anchor or alias. The library copies every alias out as a whole value, so a
// small file of many aliases could grow without bound once loaded; our files never hold either, so their first
// sign is enough to refuse the document before anything is built.
class AnchorRefusal : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { refuseAnchor(mark, anchor); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { refuse(mark); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string&) override {
        refuseAnchor(mark, anchor);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        refuseAnchor(mark, anchor);
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        refuseAnchor(mark, anchor);
    }
    void OnMapEnd() override {}
    void OnAnchor(const YAML::Mark& mark, const std::string&) override { refuse(mark); }

private:
    static void refuseAnchor(const YAML::Mark& mark, YAML::anchor_t anchor) {
        if (anchor != YAML::NullAnchor) {
            refuse(mark);
        }
    }
    [[noreturn]] static void refuse(const YAML::Mark& mark) {
        throw YAML::ParserException(mark, "anchors and aliases are not accepted");
    }
};

} // namespace

YAML::Node parse(std::istream& stream) {
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!isValidUtf8(text)) {
        throw YAML::ParserException(YAML::Mark::null_mark(), "the file is not valid UTF-8");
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

std::optional<YAML::Node> load(std::istream& stream) {
    if (stream.fail()) { // fail() covers the bad bit as well; end-of-file alone does not count
        log << ERROR << "Error with stream state before parsing." << std::endl;
        stream.clear();
        stream.seekg(0);
    }
    try {
        return parse(stream);
    } catch (const YAML::ParserException&) {
        log << ERROR << "Parsing error: " << std::endl;
    } catch (const YAML::Exception&) {
        log << ERROR << "General YAML Exception: " << std::endl;
    }
    return std::nullopt;
}

std::vector<char> bytesOf(const YAML::Emitter& emitter) {
    const char* text = emitter.c_str();
    return std::vector<char>(text, text + emitter.size());
}

std::string toText(const YAML::Node& node) {
    std::string text = node.as<std::string>();
    if (!isValidUtf8(text)) { // an escape can name what the bytes of the file could not hold
        throw YAML::Exception(node.Mark(), "the text \"" + printable(text) + "\" is not valid UTF-8");
    }
    return text;
}

std::string toName(const YAML::Node& node, const char* what) {
    std::string name = toText(node);
    if (!isPlainText(name)) {
        throw YAML::Exception(node.Mark(), std::string("the ") + what + " \"" + printable(name) +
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
