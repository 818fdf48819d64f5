#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

// What every YAML document reader and writer shares.
namespace ostrel::yaml_file {

// Reads the rest of the stream into a node tree (the first document; an empty stream gives a null tree). A stream
// that is not valid UTF-8, or a document holding an anchor or an alias, raises YAML::ParserException: the writers
// only write UTF-8, our files never use anchors, and the library would copy each alias out whole, so a small file
// could need unbounded memory. Other errors raise the library's exceptions.
YAML::Node parse(std::istream& stream);

// Reads a whole stream with `parse`, reporting failures instead of raising them. A stream left failed or bad is
// reported, cleared and read from its start. A syntax error (an anchor or alias included) logs "Parsing error: ", any
// other YAML library error "General YAML Exception: "; both give none. An empty stream gives a null tree.
std::optional<YAML::Node> load(std::istream& stream);

// The emitter's finished text, byte for byte, without a terminating zero.
std::vector<char> bytesOf(const YAML::Emitter& emitter);

// Conversions of node values. Each raises the YAML library's exception (a std::exception) when the node is missing
// or does not convert:
//   text:    a scalar as written; a null node gives "null"; a map or a list raises, and so does a text that is not
//            valid UTF-8 (see isValidUtf8; an escape such as \uFFFF can name a noncharacter).
//   integer: a signed 32-bit C literal: decimal, hex after "0x", octal after a leading 0, optional sign; trailing
//            white space is allowed, leading white space or anything else is not.
//   boolean: y, yes, true, on / n, no, false, off, each all lower case, all upper case or capitalised.
std::string toText(const YAML::Node& node);
// A name (an item's, a signal's, a unit's): a text as `toText` gives it that must also be plain text (valid UTF-8
// without control characters); anything else raises YAML::Exception at the node, naming `what`.
std::string toName(const YAML::Node& node, const char* what);
std::int32_t toInt(const YAML::Node& node);
bool toBool(const YAML::Node& node);

// What a writer checks before it emits a text, so that the file reads back as the document it was written from:
// the emitter would replace invalid UTF-8 with U+FFFD, and a name with control characters could not be read back
// as a name. Each raises std::runtime_error naming `what` and showing the text.
void requireText(std::string_view text, const char* what);
void requireName(std::string_view name, const char* what);

// Emits a text value so that it reads back byte for byte. The emitter would write a text with a control character
// in it plain when nothing else asks for quotes, and a reader takes a carriage return or a U+0085 there for a line
// break; such a text is written double-quoted, where every control character is escaped.
void emitText(YAML::Emitter& out, const std::string& text);

// Emits a map key (a name the user gave) as `out << key` does, so that it reads back. The reader takes a simple key
// ("key: value") of at most 1024 characters as written, and a text can grow when it is quoted and escaped; a key
// that could grow past that is written as an explicit key ("? key" on a line of its own, ": value" below), which has
// no such limit. The emitter by itself does so only for keys of over 1024 bytes.
void emitKey(YAML::Emitter& out, const std::string& key);

// The text for a message: printable ASCII as it is, every other byte as \xNN, cut after 80 bytes.
std::string printable(std::string_view text);

} // namespace ostrel::yaml_file
