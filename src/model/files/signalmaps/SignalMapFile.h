#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The one format of configuration and log-setup files: a top-level map whose key "signals" maps each signal name
// to its value text.
namespace ostrel::signal_map_file {

using SignalMap = std::map<std::string, std::string>;

// Reads the signal map of a file. None when the YAML could not be parsed (already logged, and the reason put into
// `refusal` when given). An empty file, a file without "signals", or a null or plain-scalar "signals" gives an empty
// map. Of two entries with one name the later wins. Content of the wrong shape (a text at the top level, a list of
// signals, a name or a value that is a list or a mapping) raises a YAML::Exception at its place, saying what is wrong.
std::optional<SignalMap> read(std::istream& stream, std::string* refusal = nullptr);

// The file's bytes: the entries in ascending byte order of name, in the emitter's default block style.
std::vector<char> write(const SignalMap& signals);

} // namespace ostrel::signal_map_file
