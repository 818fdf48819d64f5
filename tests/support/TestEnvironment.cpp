#include "support/TestEnvironment.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/Logger.h"
#include "core/system/BrokenPipes.h"

namespace ostrel_test {

namespace {

// The configuration folder this program made, and the process that made it: a forked child that exits before it
// starts another program runs the exit handlers too, and must not take the folder from its parent.
std::string configFolder;
pid_t configFolderOwner = 0;

void removeConfigFolder() {
    if (getpid() == configFolderOwner) {
        std::error_code ignored;
        std::filesystem::remove_all(configFolder, ignored);
    }
}

} // namespace

void useTheEnvironmentsLocale() {
    // The locale the environment names, as the toolkit sets it in the studio: CI runs every program a second time
    // with a decimal comma. The system's own reasons ("Permission denied") stay in the language the tests expect
    // them in; the studio passes them on in the user's.
    if (std::setlocale(LC_ALL, "") == nullptr) {
        // The program would go on in the "C" locale, and a run meant to check the decimal comma would pass
        // without one.
        const char* all = std::getenv("LC_ALL");
        const char* lang = std::getenv("LANG");
        std::fprintf(stderr,
                     "*** the locale the environment names cannot be set (LC_ALL=%s, LANG=%s): generate it "
                     "or name one this machine has\n",
                     all ? all : "", lang ? lang : "");
        // The reason is told: the runner's marker of a program that ended unexplained goes, so that the locale is
        // all that is said.
        if (const char* marker = std::getenv("TEST_PREMATURE_EXIT_FILE")) {
            std::remove(marker);
        }
        std::exit(EXIT_FAILURE);
    }
    std::setlocale(LC_MESSAGES, "C");
}

void prepareTestEnvironment() {
    useTheEnvironmentsLocale();
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-config-XXXXXX").string();
    if (char* dir = mkdtemp(pattern.data())) {
        setenv("XDG_CONFIG_HOME", dir, 1);
        // A thousand test programs a run would otherwise leave a thousand folders behind.
        configFolder = dir;
        configFolderOwner = getpid();
        std::atexit(removeConfigFolder);
    }
    ostrel::log.setThreshold(ostrel::PEEK);
    // Test programs run build services and their clients in-process, as the studio and the service do.
    ignoreBrokenPipes();
}

} // namespace ostrel_test
