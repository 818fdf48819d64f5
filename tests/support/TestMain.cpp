#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Logger.h"

// Every test program starts with the user's real configuration out of reach: XDG_CONFIG_HOME points at a
// fresh temporary folder, so nothing a test does can touch the developer's own settings.
int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-config-XXXXXX").string();
    if (char* dir = mkdtemp(pattern.data())) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    ostrel::log.setThreshold(ostrel::PEEK); // as the studio runs; tests that check DEBUG lines lower it
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
