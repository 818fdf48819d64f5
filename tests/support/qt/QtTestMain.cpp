#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <optional>

#include "support/TestEnvironment.h"

namespace {

// The build lists the tests of each program, where there is no display; listing needs no application object.
bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// The toolkit's tests run inside one application object, as the studio does, on the display xvfb-run provides.
int main(int argc, char** argv) {
    ostrel_test::prepareTestEnvironment();
    std::optional<QApplication> application;
    if (!onlyListing(argc, argv)) {
        application.emplace(argc, argv);
        ostrel_test::useTheEnvironmentsLocale(); // the application has set the whole locale again
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
