#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CircuitFixture.h"
#include "compile/service/CloudDesignImplementer.h"
#include "support/BuildPollThreads.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace ostrel_test {

// What the tests of a build on the local build service stand on: the service, a project folder for the buildable
// demo circuit and its spec, and the check that no poll thread outlives the test.
class BuildFixture : public testing::Test {
protected:
    ~BuildFixture() override {
        EXPECT_TRUE(buildPollThreadsEnded())
            << CloudDesignImplementer::pollThreadsRunning() << " poll threads still run";
    }

    // Waits for the poll in flight, then lets the build take it in, as the project page does: a result the poll
    // brought is kept on the build's request thread, and taken in by an update once that is over.
    static ImplementationStatus consume(CloudDesignImplementer& build) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (build.isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(build.isPollOutstanding());
        build.update();
        takeAnswer(build);
        EXPECT_FALSE(build.answerPending());
        return build.getStatus();
    }

    LogCapture log{ostrel::DEBUG};
    LocalBuildService service;
    TempDir dir;
    std::filesystem::path project = dir / "demo";
    ProjectSpec spec = circuit_fixture::buildableDemo(project.string());
};

} // namespace ostrel_test
