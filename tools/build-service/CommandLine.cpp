/*
 * Turns the argument list into the options the build service runs with, or throws a UsageError
 * saying what was wrong. parse walks the arguments once, and the helpers above it convert and
 * check single values. Decisions that depend on several options, such as the data folder and the
 * accepted tokens, wait until the walk is over, so the order of those options does not matter.
 * Token files are read last, and a command line that ends up without a token is refused unless
 * help was asked for.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace build_service {

namespace {

// Carriage returns count as blanks, so lines from a file with CRLF endings come out without them.
// Blank text gives an empty string.
std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank character is known to exist here, so the second search cannot fail. For " ab "
    // the positions are 1 and 2, which gives a length of 2 - 1 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Both bounds are inclusive. Text that is no number, a value too large for long long and a value
// outside the bounds all fall through to the one throw at the end.
long long number(const std::string& option, const std::string& text, long long low, long long high) {
    try {
        std::size_t used = 0;
        long long value = std::stoll(text, &used);
        // stoll stops at the first character it cannot use, so "80x" yields 80 with used at 2.
        // Comparing with the text's size of 3 refuses it.
        if (used == text.size() && value >= low && value <= high) {
            return value;
        }
    } catch (const std::exception&) {
    }
    throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not " + text);
}

Fault parseFault(const std::string& text) {
    if (text == "none") {
        return Fault::None;
    }
    if (text == "fail") {
        return Fault::Fail;
    }
    if (text == "empty-result") {
        return Fault::EmptyResult;
    }
    if (text == "damaged-result") {
        return Fault::DamagedResult;
    }
    if (text == "no-image") {
        return Fault::NoImage;
    }
    throw UsageError("Unknown fault " + text);
}

// Items must match exactly, without blanks around them: "check, poll" fails on " poll". Repeated
// items collapse in the set, and an empty text gives an empty set, not an error.
std::set<RequestKind> parseKinds(const std::string& option, const std::string& text) {
    std::set<RequestKind> kinds;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item == "check") {
            kinds.insert(RequestKind::Check);
        } else if (item == "submit") {
            kinds.insert(RequestKind::Submit);
        } else if (item == "poll") {
            kinds.insert(RequestKind::Poll);
        } else if (item == "cancel") {
            kinds.insert(RequestKind::Cancel);
        } else {
            throw UsageError("Unknown request kind " + item + " for " + option);
        }
    }
    return kinds;
}

} // namespace

// Only computes the path and creates nothing. A variable that is set but empty counts as unset,
// and with neither variable usable the folder falls under the current directory.
std::filesystem::path CommandLine::defaultDataDir() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && *dataHome != '\0') {
        return std::filesystem::path(dataHome) / "ostrel-build-service";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "ostrel-build-service";
    }
    return std::filesystem::current_path() / "ostrel-build-service";
}

// A file that opens but holds no tokens gives an empty set without an error; parse decides whether
// that is acceptable.
std::set<std::string> CommandLine::readTokens(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw UsageError("Cannot read the token file " + file.string());
    }
    std::set<std::string> tokens;
    std::string line;
    while (std::getline(in, line)) {
        std::string token = trim(line);
        // The mark is looked for after trimming, so an indented # line is a comment too. A # later
        // in the line belongs to the token.
        if (!token.empty() && token[0] != '#') {
            tokens.insert(token);
        }
    }
    return tokens;
}

// The defaults and option names are typed in by hand, so a change to parse, defaultDataDir or the
// option defaults has to be repeated here.
std::string CommandLine::usage() {
    return "Usage: ostrel-build-service [options]\n"
           "  --host ADDRESS        loopback address to listen on (default 127.0.0.1)\n"
           "  --port N              port (default 48443; 0 picks a free one)\n"
           "  --data-dir DIR        data folder: self-signed certificate and key, tokens.txt\n"
           "                        (default $XDG_DATA_HOME/ostrel-build-service)\n"
           "  --token TOKEN         accept this build token (repeatable)\n"
           "  --tokens-file FILE    accept the tokens listed in FILE, one per line\n"
           "  --cert FILE --key FILE  serve this certificate instead of the self-signed one\n"
           "  --private-key FILE    RSA private key that opens encrypted uploads\n"
           "  --queue-ms N          time a submission stays queued (default 1000)\n"
           "  --run-ms N            time a build runs (default 5000)\n"
           "  --fault KIND          none, fail, empty-result, damaged-result or no-image\n"
           "  --no-answer LIST      drop the connection instead of replying, for any of\n"
           "                        check,submit,poll,cancel\n"
           "  --silent LIST         take these requests in and never answer them (same kinds)\n"
           "  --refuse-check TEXT   answer every token check with HTTP 500 and TEXT as the reason\n"
           "  --refuse-submit TEXT  refuse every submission with HTTP 500 and TEXT as the reason\n"
           "  --quiet               no access log\n"
           "  --help                this text\n";
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.options.accessLog = true;
    // Files are only collected during the walk. Reading them later means that a mistake in a later
    // option is reported first, and that --help opens no file.
    std::vector<std::filesystem::path> tokenFiles;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Steps i onto the value, so the loop continues behind it. The option reference stays
        // bound to the earlier element, which keeps it right for error messages after the step. A
        // value that looks like an option, as in "--host --quiet", is taken as the value.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(option + " wants a value");
            }
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--host") {
            line.options.host = value();
        } else if (option == "--port") {
            line.options.port = static_cast<int>(number(option, value(), 0, 65535));
        } else if (option == "--data-dir") {
            line.options.dataDir = value();
        } else if (option == "--token") {
            std::string token = trim(value());
            if (token.empty()) {
                throw UsageError("--token wants a non-empty token");
            }
            line.options.tokens.insert(token);
        } else if (option == "--tokens-file") {
            tokenFiles.emplace_back(value());
        } else if (option == "--cert") {
            line.options.certificateFile = value();
        } else if (option == "--key") {
            line.options.keyFile = value();
        } else if (option == "--private-key") {
            line.options.privateKeyFile = value();
        } else if (option == "--queue-ms") {
            line.options.timing.queued = std::chrono::milliseconds(number(option, value(), 0, 86400000));
        } else if (option == "--run-ms") {
            line.options.timing.running = std::chrono::milliseconds(number(option, value(), 0, 86400000));
        } else if (option == "--fault") {
            line.options.fault = parseFault(value());
        } else if (option == "--no-answer") {
            // A repeated list option replaces the earlier set, whereas repeated --token options
            // add up.
            line.options.noAnswer = parseKinds(option, value());
        } else if (option == "--silent") {
            line.options.silent = parseKinds(option, value());
        } else if (option == "--refuse-check") {
            line.options.checkRefusal = {500, value()};
        } else if (option == "--refuse-submit") {
            line.options.submitRefusal = {500, value()};
        } else if (option == "--quiet") {
            line.options.accessLog = false;
        } else {
            throw UsageError("Unknown option " + option);
        }
    }
    // Comes before the checks below so that help works without a token. A bad option anywhere on
    // the line has already thrown by now.
    if (line.help) {
        return line;
    }
    // Must come before defaultTokens is formed, which is built from this folder.
    if (line.options.dataDir.empty()) {
        line.options.dataDir = defaultDataDir();
    }
    if (!BuildService::isLoopback(line.options.host)) {
        throw UsageError("--host must be a loopback address, not " + line.options.host);
    }
    for (const auto& file : tokenFiles) {
        std::set<std::string> tokens = readTokens(file);
        line.options.tokens.insert(tokens.begin(), tokens.end());
    }
    std::filesystem::path defaultTokens = line.options.dataDir / "tokens.txt";
    // The default file is a fallback only when no token source was named. A --tokens-file without
    // tokens in it therefore ends in the error below and does not bring in tokens.txt.
    if (line.options.tokens.empty() && tokenFiles.empty() && std::filesystem::exists(defaultTokens)) {
        line.options.tokens = readTokens(defaultTokens);
    }
    if (line.options.tokens.empty()) {
        throw UsageError("No accepted token: give --token, --tokens-file, or list tokens in " + defaultTokens.string());
    }
    return line;
}

} // namespace build_service
