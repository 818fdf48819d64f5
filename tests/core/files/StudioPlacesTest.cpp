/*
 * Checks where the studio finds its own program folder and which folder it picks for its settings.
 * The settings folder is sought through XDG_CONFIG_HOME, then HOME, and the program's folder
 * stands in when neither is set or the folder cannot be made. The tests steer that choice through
 * environment variables set for one scope at a time and pointed into a temporary folder. Asking
 * for the path also creates the folder, so the tests look at the disk as well as at the returned
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FileJobsHelpers.h"
#include "core/Logger.h"
#include "core/files/StudioPlaces.h"
#include "support/PipeBound.h"
#include "support/RefusingFolder.h"
#include "support/TempDir.h"

// Where the studio is and keeps its settings.

namespace {

using namespace file_jobs;

TEST(StudioPlaces, ExePathIsTheFolderOfTheRunningProgram) {
    const std::string folder = ostrel::studio_places::getExePath();
    // On Linux this link names the running executable, whatever folder it was started from.
    EXPECT_EQ(fs::path(folder), fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(StudioPlaces, ConfigFolderComesFromTheEnvironment) {
    TempDir tmp;
    const std::string xdg = (tmp / "xdg").string();
    const std::string home = (tmp / "home").string();

    {
        EnvVar configHome("XDG_CONFIG_HOME", xdg.c_str());
        EnvVar homeVar("HOME", home.c_str());
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), xdg + "/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(xdg + "/OstrelStudio"));
        // An existing folder is taken as it is.
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), xdg + "/OstrelStudio");
    }
    // An empty XDG_CONFIG_HOME counts as unset. The cast gives both list elements one type,
    // without which the loop's list would not compile.
    for (const char* emptyOrUnset : {"", static_cast<const char*>(nullptr)}) {
        EnvVar configHome("XDG_CONFIG_HOME", emptyOrUnset);
        EnvVar homeVar("HOME", home.c_str());
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), home + "/.config/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(home + "/.config/OstrelStudio"));
    }
    {
        EnvVar configHome("XDG_CONFIG_HOME", nullptr);
        // An empty HOME is not treated like an unset one: the path becomes relative,
        // ".config/OstrelStudio", and is created under the working folder. The test therefore
        // moves into a temporary folder first.
        EnvVar homeVar("HOME", "");
        fs::create_directory(tmp / "work");
        WorkingFolder here(tmp / "work");
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), ".config/OstrelStudio");
        EXPECT_TRUE(fs::is_directory(tmp / "work" / ".config" / "OstrelStudio"));
    }
    // ".config" belongs to the HOME form only; XDG_CONFIG_HOME is used as the settings root
    // itself.
    EXPECT_FALSE(fs::exists(tmp / "xdg" / ".config"));
}

TEST(StudioPlaces, ConfigFolderFallsBackToTheExecutableFolder) {
    TempDir tmp;
    writeFile(tmp / "plain-file", "x");
    {
        EnvVar configHome("XDG_CONFIG_HOME", nullptr);
        EnvVar homeVar("HOME", nullptr);
        LogCapture log;
        // The fallback is the program's folder as it is, with no "OstrelStudio" added to it.
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), ostrel::studio_places::getExePath());
        EXPECT_TRUE(log.has("[WARNING] No per-user config location in the environment; falling back to the "
                            "executable directory\n"))
            << log.text();
    }
    {
        // No folder can be created beneath a plain file, so this value makes the creation fail
        // whatever the user's rights.
        const std::string blocked = (tmp / "plain-file").string();
        EnvVar configHome("XDG_CONFIG_HOME", blocked.c_str());
        LogCapture log;
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), ostrel::studio_places::getExePath());
        // The expected text stops after the colon, leaving the reason that follows it out of the
        // comparison.
        EXPECT_TRUE(log.has("[ERROR] Could not create config directory " + blocked + "/OstrelStudio: ")) << log.text();
    }
    {
        // A name taken by a file cannot hold the settings either.
        writeFile(tmp / "xdg" / "OstrelStudio", "not a folder");
        const std::string xdg = (tmp / "xdg").string();
        EnvVar configHome("XDG_CONFIG_HOME", xdg.c_str());
        LogCapture log;
        EXPECT_EQ(ostrel::studio_places::getConfigPath("OstrelStudio"), ostrel::studio_places::getExePath());
        EXPECT_TRUE(log.has("[ERROR] Could not create config directory ")) << log.text();
    }
}

} // namespace
