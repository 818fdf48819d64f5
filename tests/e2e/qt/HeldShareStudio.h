#pragma once

// The studio of the end-to-end tests whose project's disk stops answering, as a network share does: the project's
// folder is seen through a pass-through file system whose daemon the test holds (see HeldFolder).

#include <filesystem>
#include <memory>
#include <string>

#include "BuildingStudio.h"
#include "support/HeldFolder.h"
#include "support/TempDir.h"

namespace studio_test {

class HeldShareStudioTest : public BuildingStudioTest {
protected:
    // The project "alpha" with the main circuit given, opened at start and seen through a share that can be held;
    // empty, with why in `whyNot`, where no such share can be had.
    std::filesystem::path sharedProject(const std::string& circuit) {
        ostrel_test::writeFile(source.path() / "alpha" / "circuit" / "main.yml", circuit);
        share = std::make_unique<ostrel_test::HeldFolder>(source.path());
        if (!share->whyNot().empty()) {
            return {};
        }
        const std::filesystem::path alpha = share->folder() / "alpha";
        openAtStart({alpha});
        return alpha;
    }

    // The folder the share shows, as other programs see it beside the share.
    ostrel_test::TempDir source;
    std::unique_ptr<ostrel_test::HeldFolder> share;
};

} // namespace studio_test
