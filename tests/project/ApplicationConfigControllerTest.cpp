#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/FileSystemInterface.h"
#include "project/ApplicationConfigController.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ostrel_test::LogCapture;
using ostrel_test::readFile;
using ostrel_test::writeFile;

namespace {

const char* const SAVED_CONFIG = "projects:\n"
                                 "  - /home/u/demo\n"
                                 "  - /work/other\n"
                                 "tokenId: secret-token-123\n"
                                 "darkMode: true\n"
                                 "deviceNames:\n"
                                 "  SIM00001: bench\n";

unsigned modeOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return 0;
    }
    return status.st_mode & 07777;
}

class ApplicationConfigControllerTest : public testing::Test {
protected:
    // The usual desktop umask, so that a file made with default permissions would be readable by others.
    ApplicationConfigControllerTest() : savedUmask(::umask(022)) {}
    ~ApplicationConfigControllerTest() override { ::umask(savedUmask); }

    std::unique_ptr<ApplicationConfigController> controller(const fs::path& legacy = {}) {
        return std::make_unique<ApplicationConfigController>(resourceService, fileSystem, configFile.string(),
                                                             legacy.string());
    }

    mode_t savedUmask;
    ostrel_test::TempDir dir;
    fs::path configFile = dir / "user" / "app_cfg.yml";
    fs::path legacyFile = dir / "exe" / "app_cfg.yml";
    FileSystemInterface fileSystem;
    ResourceRepository repository{fileSystem};
    ResourceService resourceService{repository};
};

} // namespace

TEST_F(ApplicationConfigControllerTest, TheFileLivesInThePerUserFolder) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    ApplicationConfigController real(resourceService, fileSystem);
    EXPECT_EQ(real.getConfigPath(), (fs::path(configHome) / "OstrelStudio" / "app_cfg.yml").string());
    EXPECT_EQ(real.getBackupPath(), real.getConfigPath() + ".bak");
    EXPECT_EQ(real.config, nullptr);
}

TEST_F(ApplicationConfigControllerTest, MigrationMatrix) {
    struct Case {
        const char* name;
        std::optional<std::string> userFile;   // content of the per-user file before construction
        std::optional<std::string> legacyFile; // content of the file beside the executable
        bool legacyIsConfigPath;               // the per-user folder fell back to the executable's folder
        bool legacyUnknown;                    // the executable's folder could not be found
        std::optional<std::string> expected;   // content of the per-user file after construction
    };
    const std::string legacy = "tokenId: legacy\n";
    const std::string user = "tokenId: user\n";
    const std::vector<Case> cases = {
        {"nothing anywhere", std::nullopt, std::nullopt, false, false, std::nullopt},
        {"only a legacy file", std::nullopt, legacy, false, false, legacy},
        {"both files", user, legacy, false, false, user},
        {"only a per-user file", user, std::nullopt, false, false, user},
        {"same place", std::nullopt, legacy, true, false, legacy},
        {"executable not found", std::nullopt, legacy, false, true, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ostrel_test::TempDir place;
        const fs::path config = place / "user" / "app_cfg.yml";
        const fs::path old = test.legacyIsConfigPath ? config : place / "exe" / "app_cfg.yml";
        fs::create_directories(config.parent_path());
        if (test.legacyFile) {
            writeFile(old, *test.legacyFile);
            fs::permissions(old, fs::perms(0644));
        }
        if (test.userFile) {
            writeFile(config, *test.userFile);
        }
        const auto legacyTimeBefore = test.legacyFile ? fs::last_write_time(old) : fs::file_time_type();

        LogCapture log(ostrel::INFO);
        ApplicationConfigController made(resourceService, fileSystem, config.string(),
                                         test.legacyUnknown ? std::string() : old.string());

        const bool migrated = test.expected && !test.userFile && !test.legacyIsConfigPath;
        EXPECT_EQ(fs::exists(config), test.expected.has_value());
        if (test.expected) {
            EXPECT_EQ(readFile(config), *test.expected);
        }
        EXPECT_EQ(log.contains("Migrating settings from " + old.string() + " to " + config.string()), migrated)
            << log.text();
        if (migrated) {
            EXPECT_EQ(modeOf(config), 0600u);
        }
        // The legacy file is never changed or removed.
        if (test.legacyFile && !test.legacyIsConfigPath) {
            EXPECT_EQ(readFile(old), *test.legacyFile);
            EXPECT_EQ(fs::last_write_time(old), legacyTimeBefore);
            EXPECT_EQ(modeOf(old), 0644u);
        }
    }
}

TEST_F(ApplicationConfigControllerTest, AFailedMigrationStartsFromDefaults) {
    // The per-user folder is missing and cannot be written into: the copy fails, and the studio goes on.
    writeFile(legacyFile, SAVED_CONFIG);
    const fs::path blocked = dir / "blocked" / "app_cfg.yml";
    writeFile(dir / "blocked", "a file where a folder should be");
    LogCapture log;
    ApplicationConfigController made(resourceService, fileSystem, blocked.string(), legacyFile.string());
    EXPECT_TRUE(log.contains("[ERROR]")) << log.text();
    EXPECT_EQ(readFile(legacyFile), SAVED_CONFIG);
    made.load();
    ASSERT_NE(made.config, nullptr);
    EXPECT_TRUE(made.config->projects.empty());
}

TEST_F(ApplicationConfigControllerTest, TheFirstStartWritesADefaultFileOwnerOnly) {
    fs::create_directories(configFile.parent_path());
    auto made = controller();
    EXPECT_FALSE(fs::exists(configFile));
    LogCapture log;
    made->load();
    ASSERT_TRUE(fs::exists(configFile));
    EXPECT_EQ(modeOf(configFile), 0600u);
    EXPECT_TRUE(log.contains("Studio config not found! Creating default.")) << log.text();
    EXPECT_TRUE(log.contains("Studio config loaded.")) << log.text();
    ASSERT_NE(made->config, nullptr);
    EXPECT_TRUE(made->config->projects.empty());
    EXPECT_TRUE(made->config->tokenId.empty());
    EXPECT_FALSE(made->config->darkMode);
    EXPECT_TRUE(made->config->deviceNames.empty());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(configFile.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ApplicationConfigControllerTest, SavingRewritesEveryFieldOwnerOnly) {
    writeFile(configFile, SAVED_CONFIG);
    fs::permissions(configFile, fs::perms(0644));
    auto made = controller();
    made->load();
    ASSERT_NE(made->config, nullptr);
    EXPECT_EQ(made->config->projects, (std::vector<std::string>{"/home/u/demo", "/work/other"}));
    EXPECT_EQ(made->config->tokenId, "secret-token-123");

    LogCapture log;
    made->config->tokenId = "new-token-456";
    EXPECT_TRUE(made->save());
    EXPECT_EQ(modeOf(configFile), 0600u);
    EXPECT_EQ(log.text().find("new-token-456"), std::string::npos) << log.text();

    auto again = controller();
    again->load();
    ASSERT_NE(again->config, nullptr);
    EXPECT_EQ(again->config->tokenId, "new-token-456");
    EXPECT_EQ(again->config->projects, (std::vector<std::string>{"/home/u/demo", "/work/other"}));
    EXPECT_TRUE(again->config->darkMode);
    EXPECT_EQ(again->config->deviceNames.at("SIM00001"), "bench");

    // A save before anything was loaded would write over the file with nothing: refused.
    auto unloaded = controller();
    EXPECT_FALSE(unloaded->save());
    EXPECT_NE(readFile(configFile).find("new-token-456"), std::string::npos);
}

TEST_F(ApplicationConfigControllerTest, AnUnreadableFileIsKeptAsBackupAndTheStudioGoesOnWithDefaults) {
    const std::vector<std::string> damaged = {
        "projects: [/home/u/demo\ntokenId: secret-token-123\n",                      // not YAML
        "projects:\n  - /home/u/demo\ntokenId: secret-token-123\ndarkMode: maybe\n", // wrong type
        "projects:\n  a: b\n",                                                       // a map where the list belongs
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        fs::remove_all(configFile.parent_path());
        writeFile(configFile, content);
        fs::permissions(configFile, fs::perms(0644));
        auto made = controller();

        LogCapture log;
        made->load();
        ASSERT_NE(made->config, nullptr);
        EXPECT_TRUE(made->config->projects.empty());
        EXPECT_TRUE(made->config->tokenId.empty());
        const fs::path backup = made->getBackupPath();
        EXPECT_EQ(readFile(backup), content);
        EXPECT_EQ(modeOf(backup), 0600u);
        EXPECT_TRUE(log.contains("[ERROR] The studio's settings " + configFile.string() + " could not be read"))
            << log.text();
        EXPECT_TRUE(log.contains(backup.string())) << log.text();
        EXPECT_EQ(made->loadProblem(), "The studio's settings " + configFile.string() +
                                           " could not be read. The file was kept as " + backup.string() +
                                           ", and the studio starts from the default settings: no project is "
                                           "reopened, there is no build token, and units take new names.");
        // Loading alone overwrites nothing; the next save writes a good file and the backup stays.
        EXPECT_EQ(readFile(configFile), content);
        made->config->projects.push_back("/new");
        EXPECT_TRUE(made->save());
        EXPECT_EQ(readFile(backup), content);
        EXPECT_EQ(modeOf(configFile), 0600u);
        auto again = controller();
        again->load();
        EXPECT_EQ(again->config->projects, std::vector<std::string>{"/new"});
        EXPECT_TRUE(again->loadProblem().empty()) << again->loadProblem();
    }
}

TEST_F(ApplicationConfigControllerTest, AnUnreadableFileThatCannotBeBackedUpIsNeverOverwritten) {
    const std::string content = "projects: [/home/u/demo\ntokenId: secret-token-123\n";
    writeFile(configFile, content);
    auto made = controller();
    // A folder where the backup belongs: the copy cannot be made.
    fs::create_directories(made->getBackupPath() + "/occupied");
    LogCapture log;
    made->load();
    ASSERT_NE(made->config, nullptr);
    EXPECT_TRUE(log.contains("could not be read, nor kept as a backup")) << log.text();
    EXPECT_THAT(made->loadProblem(),
                testing::HasSubstr("could not be read, nor kept as a backup. The file is left as it is"));
    made->config->tokenId = "other";
    EXPECT_FALSE(made->save());
    EXPECT_EQ(readFile(configFile), content);

    // Once the backup can be made, the next save makes it first and then writes.
    fs::remove_all(made->getBackupPath());
    EXPECT_TRUE(made->save());
    EXPECT_EQ(readFile(made->getBackupPath()), content);
    EXPECT_NE(readFile(configFile).find("other"), std::string::npos);
}

TEST_F(ApplicationConfigControllerTest, AFolderWhereTheFileBelongsIsNeitherClaimedAsKeptNorReplaced) {
    fs::create_directories(configFile / "inside");
    auto made = controller();
    LogCapture log;
    made->load();
    ASSERT_NE(made->config, nullptr);
    EXPECT_TRUE(log.contains("could not be read, nor kept as a backup")) << log.text();
    EXPECT_THAT(made->loadProblem(),
                testing::HasSubstr("could not be read, nor kept as a backup. The file is left as it is"));
    EXPECT_FALSE(fs::exists(made->getBackupPath()));
    EXPECT_FALSE(made->save());
    EXPECT_TRUE(fs::is_directory(configFile / "inside"));
}

// Settings read through a link at the file's name are never saved through it: not the file, not its backup, not the
// first start's default file nor a migrated one. What the link leads to keeps its bytes and its permissions, the link
// stays, and the refusal names the link for the user.
TEST_F(ApplicationConfigControllerTest, NothingIsWrittenThroughALinkAtTheSettingsOrTheBackup) {
    const fs::path outside = dir / "outside";
    const fs::path notes = outside / "dotfiles.yml";
    const fs::path nowhere = outside / "missing.yml";
    const std::string damaged = "projects: [/home/u/demo\ntokenId: secret-token-123\n";

    struct Case {
        const char* what;
        std::function<void()> plant;
        fs::path link;          // the name that holds the link
        std::string linkTo;     // where it leads
        bool loads;             // the settings are read through the link
        std::string loadNotice; // a piece of loadProblem()
        std::string saveNotice; // a piece of saveProblem()
    };
    const std::string refused = "; nothing is written through it or over it";
    const std::vector<Case> cases = {
        {"the settings are a link to a file outside", [&] { fs::create_symlink(notes, configFile); }, configFile,
         notes.string(), true, "", configFile.string() + " is a link to " + notes.string() + refused},
        {"the settings are a link to nowhere", [&] { fs::create_symlink(nowhere, configFile); }, configFile,
         nowhere.string(), false,
         "The studio's settings could not be made: " + configFile.string() + " is a link to " + nowhere.string() +
             refused + ". The studio starts from the default settings, and changed settings are not saved.",
         configFile.string() + " is a link to " + nowhere.string() + refused},
        {"unreadable settings whose backup is a link to a file outside",
         [&] {
             writeFile(configFile, damaged);
             fs::create_symlink(notes, configFile.string() + ".bak");
         },
         configFile.string() + ".bak", notes.string(), false,
         "nor kept as a backup. The file is left as it is, and the studio starts from the default settings: no "
         "project is reopened, there is no build token, and units take new names. Changed settings are not saved "
         "over it. The backup was not made: " +
             configFile.string() + ".bak is a link to " + notes.string() + refused + ".",
         "could not be read nor kept as " + configFile.string() + ".bak, and saving would lose it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(configFile.parent_path());
        fs::remove_all(outside);
        writeFile(notes, SAVED_CONFIG);
        fs::permissions(notes, fs::perms(0644));
        fs::create_directories(configFile.parent_path());
        c.plant();
        const auto outsideBefore = ostrel_test::entriesBelow(outside);

        auto made = controller(legacyFile);
        made->load();
        ASSERT_NE(made->config, nullptr);
        EXPECT_EQ(made->config->tokenId, c.loads ? "secret-token-123" : "");
        if (c.loadNotice.empty()) {
            EXPECT_EQ(made->loadProblem(), "");
        } else {
            EXPECT_THAT(made->loadProblem(), testing::HasSubstr(c.loadNotice));
        }
        made->config->tokenId = "new-token";
        EXPECT_FALSE(made->save());
        EXPECT_THAT(made->saveProblem(), testing::HasSubstr(c.saveNotice));

        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        EXPECT_EQ(modeOf(notes), 0644u);
        ASSERT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link).string(), c.linkTo);
        if (!fs::is_symlink(configFile)) {
            EXPECT_EQ(readFile(configFile), damaged); // not saved over once its backup was refused
        }
    }

    // A legacy file is not migrated through a link to nowhere at the settings' name either.
    fs::remove_all(configFile.parent_path());
    fs::remove_all(outside);
    fs::create_directories(configFile.parent_path());
    fs::create_directories(outside);
    fs::create_symlink(nowhere, configFile);
    writeFile(legacyFile, SAVED_CONFIG);
    auto migrated = controller(legacyFile);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(fs::read_symlink(configFile), nowhere);
    EXPECT_EQ(readFile(legacyFile), SAVED_CONFIG);
}
