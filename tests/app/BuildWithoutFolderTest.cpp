// A Build pressed for a project whose folder has gone since its circuits were read: the user is told why nothing
// was built, and the folder is not made again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ControllerFixture.h"
#include "app/tabs/ProjectTabController.h"
#include "compile/service/CloudDesignImplementer.h"
#include "support/LocalBuildService.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

class BuildWithoutFolderTest : public controller_fixture::ServicesTest {};

TEST_F(BuildWithoutFolderTest, ABuildOfAProjectWhoseFolderHasGoneIsRefusedAndTheUserToldWhy) {
    const fs::path folder = loadProject("demo");
    ostrel_test::LocalBuildService service;
    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    controller_fixture::LastStatusTab tab;
    ProjectTabController controller(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            return std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, service.url(), token, mode,
                                                            service.caFile());
        });
    controller.setTab(&tab);
    // The spec is read while the folder is there.
    projectService.getProjectSpec({"projects", "demo"});
    controller.guiLoaded();
    ASSERT_FALSE(tab.last.readingCircuits);

    fs::remove_all(folder);
    controller.clickBuildButton();
    // The circuits are gone since they were read: they are read again, in the background, before anything is built.
    assets.advance(1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tab.last.buildStatus == 1 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        assets.advance(ProjectSpecReader::kPollMilliseconds);
    }

    const std::string why = "the project folder " + folder.string() + " does not exist any more";
    EXPECT_EQ(tab.last.buildStatus, 6);
    EXPECT_THAT(tab.last.message, HasSubstr(why));
    ASSERT_EQ(accessories.messagesOf(MessageKind::Error).size(), 1u);
    const ostrel_test::ShownMessage told = accessories.messagesOf(MessageKind::Error)[0];
    EXPECT_EQ(told.title, ProjectTabController::kBuildRefusedTitle);
    EXPECT_EQ(told.text, tab.last.message);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(service->requests().empty());
}

} // namespace
