// Two tests that end the program as OSTREL_PROBE_ENDING asks: "exit" (status 0 in the middle of the run), "abort",
// "fail" (a failed test, the run itself goes on to its end), "skip" (the first test is skipped) or nothing (both
// pass).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string askedEnding() {
    const char* ending = std::getenv("OSTREL_PROBE_ENDING");
    return ending ? ending : "";
}

TEST(ProgramEndingsProbe, EndsAsAsked) {
    const std::string ending = askedEnding();
    if (ending == "exit") {
        std::exit(0);
    }
    if (ending == "abort") {
        std::abort();
    }
    if (ending == "skip") {
        GTEST_SKIP() << "asked to skip";
    }
    EXPECT_NE(ending, "fail");
}

TEST(ProgramEndingsProbe, ComesAfter) {
    SUCCEED();
}

} // namespace
