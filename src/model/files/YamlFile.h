#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

// What every YAML document reader and writer shares.
namespace ostrel::yaml_file {

// Reads the rest of the stream into a node tree (the first document; an empty stream gives a null tree). A document
// holding an anchor or an alias raises YAML::ParserException: our files never use them, and the library would
// copy each alias out whole, so a small file could need unbounded memory. Other errors raise the library's
// exceptions.
YAML::Node parse(std::istream& stream);

// Reads a whole stream with `parse`, reporting failures instead of raising them. A stream left failed or bad is
// reported, cleared and read from its start. A syntax error (an anchor or alias included) logs "Parsing error: ", any
// other YAML library error "General YAML Exception: "; both give none. An empty stream gives a null tree.
std::optional<YAML::Node> load(std::istream& stream);

// The emitter's finished text, byte for byte, without a terminating zero.
std::vector<char> bytesOf(const YAML::Emitter& emitter);

// Conversions of node values. Each raises the YAML library's exception (a std::exception) when the node is missing
// or does not convert:
//   text:    a scalar as written; a null node gives "null"; a map or a list raises.
//   integer: a signed 32-bit C literal: decimal, hex after "0x", octal after a leading 0, optional sign; trailing
//            white space is allowed, leading white space or anything else is not.
//   boolean: y, yes, true, on / n, no, false, off, each all lower case, all upper case or capitalised.
std::string toText(const YAML::Node& node);
std::int32_t toInt(const YAML::Node& node);
bool toBool(const YAML::Node& node);

} // namespace ostrel::yaml_file
