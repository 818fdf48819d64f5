#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/system/BackgroundPriority.h"

namespace {

int nicenessOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

} // namespace

// A worker that makes data for the window steps behind it in the processor's queue; the thread that started it keeps
// its place, and a second call never takes the worker above where it is.
TEST(BackgroundPriority, AWorkerStepsBelowTheThreadThatStartedItAndNeverRises) {
    const int window = nicenessOfThisThread();
    int first = 0;
    int second = 0;
    std::thread worker([&] {
        lowerThisThreadBelowTheWindow();
        first = nicenessOfThisThread();
        lowerThisThreadBelowTheWindow();
        second = nicenessOfThisThread();
    });
    worker.join();
    EXPECT_EQ(first, std::min(19, window + 10));
    EXPECT_GE(second, first);
    EXPECT_LE(second, 19);
    EXPECT_EQ(nicenessOfThisThread(), window);
}
