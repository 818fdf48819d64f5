/*
 * Turns the state numbers and reasons of the project tab into the sentences the page shows. The
 * functions keep no state, and numbers they do not know still get a defined result.
 */
#include "ui/tabs/ProjectTabStatusDTO.h"

#include <algorithm>
#include <cmath>

std::string lastBuildStateText(std::int32_t lastBuildState) {
    switch (lastBuildState) {
    case 0:
        return "Up to date";
    case 1:
        return "Obsolete";
    // Takes 2 and also any number outside the known states.
    default:
        return "Not found";
    }
}

std::string buildStatusText(const ProjectTabStatusDTO& status) {
    switch (status.buildStatus) {
    case 0:
        return {};
    case 1:
        return "Build queued";
    case 2:
        // Written as a negation so that NaN, which fails every comparison, shows no percentage
        // either.
        if (!(status.progress >= 0.0)) {
            return "Building...";
        }
        // Rounded down, so 42.9 shows "42%". The cap keeps a huge or infinite value within the
        // range of long long.
        return "Building... " + std::to_string(static_cast<long long>(std::floor(std::min(status.progress, 1e15)))) +
               "%";
    case 3:
        return "Build finished correctly";
    case 4:
        return "Cancelling build";
    case 5:
        return "Build cancelled";
    case 6:
        return "Build failed";
    default:
        return {};
    }
}

std::string leftOutText(const LeftOutCircuit& circuit) {
    return "Left out: " + circuit.name + ": " + circuit.reason;
}

std::string leftOutKindText(const std::string& kind, const std::string& reason) {
    return "Left out: the " + kind + " folder: " + reason;
}

std::string noTopCircuitText(const std::string& reason) {
    return "No circuit to build: " + reason;
}
