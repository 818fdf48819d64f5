#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "support/TempDir.h"

// What the tests of the file layer's jobs share.
namespace file_jobs {

namespace fs = std::filesystem;
using ostrel_test::readFile;
using ostrel_test::TempDir;
using ostrel_test::writeFile;

// What the studio says for the error: the system's words, in English whatever the locale.
inline std::string systemWords(std::errc error) {
    return ostrel::system_error_text::reasonOf(std::make_error_code(error));
}

// Captures every log line, DEBUG included, and restores the logger afterwards.
class LogCapture {
public:
    LogCapture() : saved_(ostrel::log.threshold()) {
        ostrel::log.setThreshold(ostrel::DEBUG);
        ostrel::log.setOutput(&out_);
    }
    ~LogCapture() {
        ostrel::log.setOutput(nullptr);
        ostrel::log.setThreshold(saved_);
    }
    std::string text() const { return out_.str(); }
    bool has(const std::string& piece) const { return text().find(piece) != std::string::npos; }

private:
    int saved_;
    std::ostringstream out_;
};

// Sets or unsets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs a test from another working folder and comes back.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

inline fs::perms permissionsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

inline std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A project folder p holding src/x.v beside a folder q holding x.v, with a link to p (a way into the project) and one
// in p to q (a way out of it).
struct ProjectBesideAnother {
    ProjectBesideAnother() {
        writeFile(tmp / "p" / "src" / "x.v", "module x;");
        writeFile(tmp / "q" / "x.v", "module x;");
        fs::create_directory_symlink(tmp / "p", tmp / "link");
        fs::create_directory_symlink(tmp / "q", tmp / "p" / "out");
    }

    TempDir tmp;
    const std::string p = (tmp / "p").string();
    const std::string q = (tmp / "q").string();
};

} // namespace file_jobs
