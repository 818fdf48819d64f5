#include "support/TestEnvironment.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/BrokenPipes.h"
#include "core/Logger.h"

namespace ostrel_test {

void prepareTestEnvironment() {
    // The locale the environment names, as the toolkit sets it in the studio: CI runs every program a second time
    // with a decimal comma.
    std::setlocale(LC_ALL, "");
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-config-XXXXXX").string();
    if (char* dir = mkdtemp(pattern.data())) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    ostrel::log.setThreshold(ostrel::PEEK);
    // Test programs run build services and their clients in-process, as the studio and the service do.
    ignoreBrokenPipes();
}

} // namespace ostrel_test
