#pragma once

#include "BuildService.h"

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace build_service {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    ServiceOptions options;
    bool help = false;

    // Throws UsageError naming the option at fault. Tokens come from --token, --tokens-file, or the file
    // tokens.txt in the data folder; starting without any accepted token is an error.
    static CommandLine parse(const std::vector<std::string>& arguments);
    static std::string usage();
    // The non-empty lines of a token file that are not comments (#), trimmed.
    static std::set<std::string> readTokens(const std::filesystem::path& file);
    // $XDG_DATA_HOME/ostrel-build-service, else ~/.local/share/ostrel-build-service.
    static std::filesystem::path defaultDataDir();
};

} // namespace build_service
