#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/saving/DocumentSaves.h"
#include "model/resources/Configuration.h"
#include "model/resources/ResourceDTO.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace held_saves {

namespace fs = std::filesystem;
using Segments = std::vector<std::string>;

// The project "demo" with the configuration "run", whose saves are written on the project's own looking thread, as
// in the studio, and answered on a hand-driven window clock. The test holds that thread with a job of its own that
// waits at a gate, as a disk that stalls holds the jobs behind the one it stalls: what is posted meanwhile waits.
class HeldSavesTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    const Segments kRun{"projects", "demo", "configuration", "run"};

    void SetUp() override {
        folder = dir.path() / "demo";
        file = folder / "configuration" / "run.yml";
        ostrel_test::writeFile(file, "signals:\n  gain: '1'\n");
        ASSERT_TRUE(projectService.loadProject(folder.string()));
    }
    void TearDown() override { openGate(); }

    // The configuration as a tab reads it.
    std::unique_ptr<ResourceDTO> read() {
        std::unique_ptr<ResourceDTO> read = projectService.loadResource(kRun);
        EXPECT_TRUE(read && read->resource);
        return read;
    }
    static void edit(ResourceDTO& document, const std::string& gain) {
        dynamic_cast<Configuration&>(*document.resource).signals["gain"] = gain;
    }
    // The gain the file holds now, as the studio reads it.
    std::string gainOnDisk() {
        std::unique_ptr<ResourceDTO> now = projectService.loadResource(kRun);
        const auto* configuration = now ? dynamic_cast<const Configuration*>(now->resource.get()) : nullptr;
        return configuration != nullptr && configuration->signals.count("gain") > 0 ? configuration->signals.at("gain")
                                                                                    : std::string("(unread)");
    }

    void holdGate() {
        gate = std::make_unique<std::promise<void>>();
        projectService.lookingThread("demo").post([opened = gate->get_future().share()] { opened.wait(); });
    }
    void openGate() {
        if (gate) {
            gate->set_value();
            gate.reset();
        }
    }

    // Moves the window's clock until no save waits, as the window would take their answers; false when one still
    // waits after a generous bound.
    bool settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (saves.pending() && std::chrono::steady_clock::now() < until) {
            assets.advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !saves.pending();
    }

    // Waits, with the window's clock standing, until the project's looking thread has run what was posted before; false
    // when it has not after a generous bound.
    bool writtenBesideTheWindow() {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        projectService.lookingThread("demo").post([done] { done->set_value(); });
        return ran.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

    // A save of the document, its answers kept in `answers`.
    void save(const ResourceDTO& document, std::vector<DocumentSaves::Answer>& answers, FileLooks::Look readFrom = {}) {
        DocumentSaves::Request request;
        request.segments = kRun;
        request.document = document.resource;
        request.readFrom = std::move(readFrom);
        request.answered = [&answers](const DocumentSaves::Answer& answer) { answers.push_back(answer); };
        saves.save(std::move(request));
    }

    ostrel_test::TempDir dir;
    fs::path folder;
    fs::path file;
    ostrel_test::ManualAssetManager assets;
    DocumentSaves saves{projectService, assets};
    std::unique_ptr<std::promise<void>> gate;
};

} // namespace held_saves
