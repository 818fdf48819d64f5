#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MenuBarController.h"
#include "model/resources/ApplicationConfig.h"
#include "project/ApplicationConfigController.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/RecordingUIBuilder.h"
#include "support/TempDir.h"

namespace {

class MenuBarControllerTest : public testing::Test {
protected:
    ostrel_test::TempDir dir;
    ResourceRepository repository;
    ResourceService resourceService{repository};
    ostrel_test::RecordingUIBuilder ui{std::make_shared<ostrel_test::EventJournal>()};
};

TEST_F(MenuBarControllerTest, SettingsThatCannotBeSavedAreReportedToTheUser) {
    // The settings file is meant to sit inside a plain file: it can be read as defaults, never written, and there is
    // no file that could keep anything.
    ostrel_test::writeFile(dir / "blocker", "not a folder");
    ApplicationConfigController config(resourceService, (dir / "blocker" / "app_cfg.yml").string(), "");
    config.load();
    ASSERT_NE(config.config, nullptr);
    MenuBarController menus(ui.menuBar, config, ui);

    ui.accessories.applicationConfigEdit = [](ApplicationConfig& edited) { edited.tokenId = "t"; };
    ASSERT_TRUE(ui.menuBar.trigger("File", "Settings"));
    EXPECT_EQ(config.config->tokenId, "t");
    const std::vector<ostrel_test::ShownMessage> errors = ui.accessories.messagesOf(MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "The settings could not be written to " + (dir / "blocker" / "app_cfg.yml").string() +
                                  ": Not a directory. No file was written; the changed settings hold until the studio "
                                  "closes.");
}

// Settings kept as a link to a file of the user's own dotfiles, as a dotfile manager makes them: the change made in
// the Settings window goes into the file the link leads to, and the link stays.
TEST_F(MenuBarControllerTest, SettingsKeptAsALinkAreSavedIntoTheFileItLeadsTo) {
    const std::filesystem::path linked = dir / "dotfiles" / "settings.yml";
    const std::string content = "projects:\n  []\ntokenId: kept-token\ndarkMode: false\ndeviceNames:\n  {}\n";
    ostrel_test::writeFile(linked, content);
    const std::filesystem::path settings = dir / "config" / "app_cfg.yml";
    std::filesystem::create_directories(settings.parent_path());
    std::filesystem::create_symlink(linked, settings);
    ApplicationConfigController config(resourceService, settings.string(), "");
    config.load();
    ASSERT_NE(config.config, nullptr);
    EXPECT_EQ(config.config->tokenId, "kept-token");
    MenuBarController menus(ui.menuBar, config, ui);

    ui.accessories.applicationConfigEdit = [](ApplicationConfig& edited) { edited.tokenId = "typed-token"; };
    ASSERT_TRUE(ui.menuBar.trigger("File", "Settings"));
    EXPECT_TRUE(ui.accessories.messagesOf(MessageKind::Error).empty());
    EXPECT_NE(ostrel_test::readFile(linked).find("tokenId: typed-token"), std::string::npos);
    EXPECT_EQ(std::filesystem::read_symlink(settings), linked);
    EXPECT_EQ(config.config->tokenId, "typed-token");
}

TEST_F(MenuBarControllerTest, TheEntriesCallNothingOnceTheControllerHasGone) {
    ApplicationConfigController config(resourceService, (dir / "app_cfg.yml").string(), "");
    config.load();
    { MenuBarController menus(ui.menuBar, config, ui); }
    EXPECT_TRUE(ui.menuBar.trigger("File", "Settings"));
    EXPECT_TRUE(ui.menuBar.trigger("Help", "About"));
    EXPECT_EQ(ui.accessories.applicationConfigWindows, 0u);
    EXPECT_EQ(ui.aboutWindows, 0);
}

} // namespace
