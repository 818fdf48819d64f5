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
// that is not valid UTF-8, or a document holding an anchor or an alias, raises YAML::ParserException at the place of
// the fault: the writers only write UTF-8, our files never use anchors, and the library would copy each alias out
// whole, so a small file could need unbounded memory. Other errors raise the library's exceptions.
YAML::Node parse(std::istream& stream);

// Reads a whole stream with `parse`, reporting failures instead of raising them. A stream left failed or bad is
// reported, cleared and read from its start. A syntax error (an anchor or alias included) logs "Parsing error: ", any
// other YAML library error "General YAML Exception: ", each followed by the reason (see reasonOf); both give none and,
// with `refusal`, put the reason there. An empty stream gives a null tree.
std::optional<YAML::Node> load(std::istream& stream, std::string* refusal = nullptr);

// Why the YAML library refused something, as a message shows it: "line L, column C: " (both counted from 1) and what
// is wrong; only what is wrong when the error has no place.
std::string reasonOf(const YAML::Exception& error);

// What `load` and `readEvents` (YamlEvents.h) do with a document the library refuses: log "Parsing error: " for a
// syntax error (a YAML::ParserException), "General YAML Exception: " for any other, and the reason; with `refusal`,
// put the reason there.
void reportRefusal(const YAML::Exception& error, std::string* refusal);

// Logs content of a document that a reader refuses (a value of the wrong kind, a missing key): "Invalid content: " and
// the reason. Gives the reason.
std::string refuseContent(const YAML::Exception& error);

// The offset of the first byte of the text that is not valid UTF-8 (see isValidUtf8); the text's size when there is
// none.
std::size_t firstInvalidUtf8(std::string_view text);
// Moves a place in a file over the text that follows it, as the YAML library counts places: a line feed starts the
// next line, every other byte is a column. Saturates instead of overflowing.
void advanceMark(YAML::Mark& mark, std::string_view text);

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
// The checks of `toText` and `toName` on a text already taken from a node, for readers that see no node tree: each
// raises YAML::Exception at `mark`.
std::string checkedText(std::string text, const YAML::Mark& mark);
std::string checkedName(std::string name, const YAML::Mark& mark, const char* what);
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
