#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "project/ApplicationConfigController.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/FileClock.h"
#include "support/HeldOpens.h"
#include "support/LogCapture.h"
#include "support/LoopDisk.h"
#include "support/RefusingFolder.h"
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
                                 "  SIM00001: bench\n"
                                 "buildService: https://builds.example:8443\n";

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
        return std::make_unique<ApplicationConfigController>(resourceService, configFile.string(), legacy.string());
    }

    mode_t savedUmask;
    ostrel_test::TempDir dir;
    fs::path configFile = dir / "user" / "app_cfg.yml";
    fs::path legacyFile = dir / "exe" / "app_cfg.yml";
    ResourceRepository repository;
    ResourceService resourceService{repository};
};

} // namespace

TEST_F(ApplicationConfigControllerTest, TheFileLivesInThePerUserFolder) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    ApplicationConfigController real(resourceService);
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
        ApplicationConfigController made(resourceService, config.string(),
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

TEST_F(ApplicationConfigControllerTest, AFailedMigrationStartsFromDefaultsAndSaysWhy) {
    // The per-user folder is missing and cannot be written into: the copy fails, and the studio goes on. The user is
    // told at the first load, where the old settings are, rather than meeting the defaults without a word.
    writeFile(legacyFile, SAVED_CONFIG);
    const fs::path blocked = dir / "blocked" / "app_cfg.yml";
    writeFile(dir / "blocked", "a file where a folder should be");
    LogCapture log;
    ApplicationConfigController made(resourceService, blocked.string(), legacyFile.string());
    const std::string reason = std::make_error_code(std::errc::not_a_directory).message();
    EXPECT_TRUE(log.contains("[WARNING] Could not migrate settings: " + reason + " -- starting from defaults\n"))
        << log.text();
    EXPECT_EQ(readFile(legacyFile), SAVED_CONFIG);
    made.load();
    ASSERT_NE(made.config, nullptr);
    EXPECT_TRUE(made.config->projects.empty());
    EXPECT_EQ(made.loadProblem(), "The studio's settings could not be moved from " + legacyFile.string() + " to " +
                                      blocked.string() + ": " + reason +
                                      ". The studio starts from the default settings; " + legacyFile.string() +
                                      " is left as it is.");
    // Told once.
    made.load();
    EXPECT_EQ(made.loadProblem(), "");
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
    EXPECT_EQ(again->config->buildService, "https://builds.example:8443");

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

// The settings folder is the user's own, and dotfile managers make its files links: a link at the settings' name or
// the backup's is followed, the file it leads to is replaced beside itself (owner-only, as the settings hold the
// token), and the link stays. A link that leads nowhere or round in a loop is named, with where it leads, and nothing
// is made through it.
TEST_F(ApplicationConfigControllerTest, TheSettingsAndTheirBackupFollowTheirLinks) {
    const fs::path dotfiles = dir / "dotfiles";
    const fs::path target = dotfiles / "ostrel" / "app_cfg.yml";
    const fs::path nowhere = dotfiles / "missing.yml";
    const std::string damaged = "projects: [/home/u/demo\ntokenId: secret-token-123\n";

    struct Case {
        const char* what;
        std::function<void()> plant;
        bool saves;             // the changed settings reach the file the link leads to
        std::string loadNotice; // a piece of loadProblem(); empty: none
        std::string saveNotice; // a piece of saveProblem(); empty: none
    };
    const std::vector<Case> cases = {
        {"the settings are a link to a file of the user's dotfiles", [&] { fs::create_symlink(target, configFile); },
         true, "", ""},
        {"the settings are a link to a link to that file",
         [&] {
             fs::create_symlink(target, dotfiles / "current.yml");
             fs::create_symlink(dotfiles / "current.yml", configFile);
         },
         true, "", ""},
        {"the settings are a link to nowhere", [&] { fs::create_symlink(nowhere, configFile); }, false,
         "The studio's settings cannot be read or saved: " + configFile.string() + " is a link to " + nowhere.string() +
             ", which leads nowhere. The studio starts from the default settings, and changed settings are not saved "
             "until the link leads to a file.",
         configFile.string() + " is a link to " + nowhere.string() + ", which leads nowhere"},
        {"the settings are a link round in a loop", [&] { fs::create_symlink(configFile, configFile); }, false,
         "The studio's settings cannot be read or saved: " + configFile.string() +
             " is a link that leads round in a loop.",
         configFile.string() + " is a link that leads round in a loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(configFile.parent_path());
        fs::remove_all(dotfiles);
        writeFile(target, SAVED_CONFIG);
        fs::permissions(target, fs::perms(0644));
        fs::create_directories(configFile.parent_path());
        c.plant();
        const auto linksBefore = ostrel_test::entriesBelow(configFile.parent_path());

        auto made = controller(legacyFile);
        made->load();
        ASSERT_NE(made->config, nullptr);
        EXPECT_EQ(made->config->tokenId, c.saves ? "secret-token-123" : "");
        if (c.loadNotice.empty()) {
            EXPECT_EQ(made->loadProblem(), "");
        } else {
            EXPECT_THAT(made->loadProblem(), testing::HasSubstr(c.loadNotice));
        }
        made->config->tokenId = "new-token";
        EXPECT_EQ(made->save(), c.saves) << made->saveProblem();
        if (c.saveNotice.empty()) {
            EXPECT_EQ(made->saveProblem(), "");
        } else {
            EXPECT_THAT(made->saveProblem(), testing::HasSubstr(c.saveNotice));
        }

        // The links stay as they were, and nothing is left beside them or beside the file they lead to.
        EXPECT_EQ(ostrel_test::entriesBelow(configFile.parent_path()), linksBefore);
        EXPECT_FALSE(fs::exists(nowhere));
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(target.parent_path())) {
            beside.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(beside, std::vector<std::string>{"app_cfg.yml"});
        if (c.saves) {
            EXPECT_THAT(readFile(target), testing::HasSubstr("tokenId: new-token"));
            EXPECT_EQ(modeOf(target), 0600u);
            // Read again through the link, as at the next start.
            auto again = controller();
            again->load();
            EXPECT_EQ(again->config->tokenId, "new-token");
        } else {
            EXPECT_EQ(readFile(target), SAVED_CONFIG);
            EXPECT_EQ(modeOf(target), 0644u);
        }
    }

    // Unreadable settings are kept in the file their backup's link leads to, and the link stays.
    fs::remove_all(configFile.parent_path());
    fs::remove_all(dotfiles);
    writeFile(configFile, damaged);
    writeFile(dotfiles / "backup.yml", "an older backup\n");
    fs::create_symlink(dotfiles / "backup.yml", fs::path(configFile.string() + ".bak"));
    auto kept = controller();
    kept->load();
    EXPECT_THAT(kept->loadProblem(), testing::HasSubstr("The file was kept as " + configFile.string() + ".bak"));
    EXPECT_EQ(readFile(dotfiles / "backup.yml"), damaged);
    EXPECT_EQ(modeOf(dotfiles / "backup.yml"), 0600u);
    ASSERT_TRUE(fs::is_symlink(configFile.string() + ".bak"));
    EXPECT_EQ(fs::read_symlink(configFile.string() + ".bak"), dotfiles / "backup.yml");
    EXPECT_TRUE(kept->save()) << kept->saveProblem();

    // A legacy file is not migrated through a link to nowhere at the settings' name.
    fs::remove_all(configFile.parent_path());
    fs::remove_all(dotfiles);
    fs::create_directories(configFile.parent_path());
    fs::create_directories(dotfiles);
    fs::create_symlink(nowhere, configFile);
    writeFile(legacyFile, SAVED_CONFIG);
    auto migrated = controller(legacyFile);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(fs::read_symlink(configFile), nowhere);
    EXPECT_EQ(readFile(legacyFile), SAVED_CONFIG);
}

// The settings are a link into a folder that refuses changes: the save names the file the link leads to and that
// folder, in the log as to the user, and the file keeps what it held.
TEST_F(ApplicationConfigControllerTest, ASaveRefusedByTheFolderTheLinkLeadsIntoNamesThatFolder) {
    const fs::path target = dir / "dotfiles" / "ostrel" / "app_cfg.yml";
    writeFile(target, SAVED_CONFIG);
    fs::create_directories(configFile.parent_path());
    fs::create_symlink(target, configFile);
    auto made = controller();
    made->load();
    ASSERT_EQ(made->config->tokenId, "secret-token-123");
    made->config->tokenId = "new-token";

    ostrel_test::RefusingFolder refusing(target.parent_path());
    if (!refusing.holds()) {
        GTEST_SKIP() << ostrel_test::RefusingFolder::kNotHeld;
    }
    LogCapture log;
    EXPECT_FALSE(made->save());
    const std::string folder = target.parent_path().string();
    EXPECT_EQ(made->saveProblem(), "it is a link to " + target.string() + ", and the folder " + folder +
                                       " cannot be written (" + refusing.reason() + ")");
    EXPECT_TRUE(log.contains("[ERROR] Error saving resource: could not write " + target.string() + " (where the link " +
                             configFile.string() + " leads): the folder " + folder + " cannot be written (" +
                             refusing.reason() + ")\n"))
        << log.text();
    EXPECT_TRUE(made->hasFile());
    EXPECT_EQ(readFile(target), SAVED_CONFIG);
}

namespace {

// What another program writes over the settings: its own token and unit name, a project the studio never opened.
const char* const THEIR_CONFIG = "projects:\n"
                                 "  - /home/u/theirs\n"
                                 "tokenId: their-token-789\n"
                                 "darkMode: false\n"
                                 "deviceNames:\n"
                                 "  SIM00001: shelf\n";

} // namespace

// Another program writes the settings file (a second studio, a dotfile manager, the user's editor) after the studio
// read it, after the studio wrote it, or while the studio writes it: the studio's save writes nothing over that
// change, reads the file anew and says so; the change made again on what the file holds is then saved, the other
// program's settings with it.
TEST_F(ApplicationConfigControllerTest, ASaveWritesNothingOverAChangeItDidNotRead) {
    struct Case {
        const char* when;
        bool savedFirst;
        bool whileWriting;
    };
    for (const Case& c : {Case{"after the read", false, false}, Case{"after the studio's own save", true, false},
                          Case{"while the save writes", false, true}}) {
        SCOPED_TRACE(c.when);
        fs::remove_all(configFile.parent_path());
        writeFile(configFile, SAVED_CONFIG);
        auto made = controller();
        made->load();
        if (c.savedFirst) {
            made->config->darkMode = false;
            ASSERT_TRUE(made->save());
        }
        std::optional<ostrel_test::HeldOpens> held;
        if (c.whileWriting) {
            // Written as the save's new file is made, before it takes the file's name.
            held.emplace(
                configFile.parent_path(),
                [](const std::string& name) { return name.rfind(".app_cfg.yml.tmp-", 0) == 0; },
                [&] { writeFile(configFile, THEIR_CONFIG); });
            if (!held->whyNot().empty()) {
                GTEST_SKIP() << held->whyNot();
            }
        } else {
            ASSERT_TRUE(ostrel_test::awaitFileClockPast(configFile));
            writeFile(configFile, THEIR_CONFIG);
        }

        LogCapture log;
        made->config->tokenId = "our-token-456";
        EXPECT_FALSE(made->save());
        EXPECT_TRUE(made->changedElsewhere());
        EXPECT_EQ(made->saveProblem(), "another program changed the file after the studio read it");
        EXPECT_EQ(readFile(configFile), THEIR_CONFIG);
        // The studio holds the file's settings now.
        EXPECT_EQ(made->config->tokenId, "their-token-789");
        EXPECT_EQ(made->config->projects, std::vector<std::string>{"/home/u/theirs"});
        EXPECT_EQ(made->config->deviceNames.at("SIM00001"), "shelf");
        EXPECT_TRUE(made->loadProblem().empty()) << made->loadProblem();
        EXPECT_EQ(log.text().find("our-token-456"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("their-token-789"), std::string::npos) << log.text();
        held.reset();

        // Made again on the file as it is: written, owner-only, with the other program's settings.
        made->config->tokenId = "our-token-456";
        EXPECT_TRUE(made->save());
        EXPECT_FALSE(made->changedElsewhere());
        EXPECT_EQ(modeOf(configFile), 0600u);
        auto again = controller();
        again->load();
        EXPECT_EQ(again->config->tokenId, "our-token-456");
        EXPECT_EQ(again->config->deviceNames.at("SIM00001"), "shelf");
    }
}

// A disk whose file times count whole seconds (ext4 made with small inodes, FAT, some network servers): another
// program's write of the same length within the second of the studio's read, or of its save, leaves the file's status
// as it was, and the save still writes nothing over it.
TEST_F(ApplicationConfigControllerTest, AChangeWithinTheDisksClockTickIsNotWrittenOver) {
    ostrel_test::LoopDisk disk{64 << 20, {"-I", "128"}};
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path file = disk.folder() / "user" / "app_cfg.yml";
    const auto statusOf = [&file] {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status;
    };
    for (const bool savedFirst : {false, true}) {
        SCOPED_TRACE(savedFirst ? "after the studio's own save" : "after the read");
        bool met = false;
        for (int attempt = 0; attempt < 20 && !met; ++attempt) {
            writeFile(file, SAVED_CONFIG);
            ApplicationConfigController made(resourceService, file.string(), "");
            made.load();
            if (savedFirst) {
                ASSERT_TRUE(made.save());
            }
            // Their settings as long as the file: one letter of the token changed in place.
            std::string theirs = readFile(file);
            ASSERT_NE(theirs.find("secret-token-123"), std::string::npos);
            theirs.replace(theirs.find("secret-token-123"), 16, "secret-token-124");
            const struct stat before = statusOf();
            ASSERT_EQ(before.st_mtim.tv_nsec, 0) << "the disk keeps finer times than seconds";
            writeFile(file, theirs);
            const struct stat after = statusOf();
            if (before.st_ino != after.st_ino || before.st_size != after.st_size ||
                before.st_mtim.tv_sec != after.st_mtim.tv_sec || before.st_ctim.tv_sec != after.st_ctim.tv_sec) {
                continue; // the disk's second ran out meanwhile: its status tells the change
            }
            met = true;
            made.config->darkMode = false;
            EXPECT_FALSE(made.save());
            EXPECT_TRUE(made.changedElsewhere());
            EXPECT_EQ(readFile(file), theirs);
            EXPECT_EQ(made.config->tokenId, "secret-token-124");
        }
        EXPECT_TRUE(met) << "no write landed within the second";
    }
}
