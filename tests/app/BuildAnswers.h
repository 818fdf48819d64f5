#pragma once

// What the project tab's timer does after a Build or Cancel press, run by hand: the deferred step, then its looks
// for the build's answer until the build has taken it in.

#include <chrono>
#include <thread>

#include "app/tabs/ProjectTabController.h"
#include "support/ManualAssetManager.h"

namespace ostrel_test {

// Waits up to 30 s for the answer.
inline void runUntilTheBuildAnswers(ManualAssetManager& assets, const ProjectTabController& controller) {
    assets.advance(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (controller.awaitingBuildAnswer() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        assets.advance(ProjectTabController::answerCheckMs);
    }
}

} // namespace ostrel_test
