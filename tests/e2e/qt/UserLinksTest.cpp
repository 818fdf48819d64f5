#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "shell/qt/QtApplicationConfigWindow.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/RefusingFolder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// Links where the user's own files live, met through the studio's window: settings that a dotfile manager keeps as a
// link are saved into the file the link leads to, and the link stays; a link to nowhere at the next automatic name of
// a project's circuit no longer stops New Circuit and Duplicate, which pass over it.

namespace user_links {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 30000;

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The texts of the message boxes shown now.
std::vector<std::string> shownMessages() {
    std::vector<std::string> texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
            texts.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        }
    }
    return texts;
}

// With OSTREL_TEST_SHOTS naming a folder, keeps pictures of the window and of a message box shown, for a look.
void keepPictures(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("OSTREL_TEST_SHOTS");
    if (folder == nullptr) {
        return;
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible()) {
            top->grab().save(QString::fromStdString(std::string(folder) + "/" + name + "-message.png"));
        }
    }
}

unsigned modeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Types a token into File > Settings, opened with clicks on the menu, and applies it; `applied` says whether the
// window was applied and has gone.
void applyToken(QMainWindow& window, const std::string& typed, bool& applied) {
    // The Settings window runs its own loop: it is filled in and applied from a timer, once it shows.
    QTimer filler;
    filler.setInterval(20);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    QObject::connect(&filler, &QTimer::timeout, [&] {
        auto* dialog = shown<QtApplicationConfigWindow>();
        if (dialog == nullptr || dialog->tokenEntry == nullptr || dialog->tokenEntry->lineEdit == nullptr) {
            if (std::chrono::steady_clock::now() > giveUp) {
                filler.stop();
            }
            return;
        }
        filler.stop();
        QLineEdit* token = dialog->tokenEntry->lineEdit;
        click(token);
        token->selectAll();
        type(token, typed);
        click(static_cast<QWidget*>(dialog->applyButton->getShowable()));
        applied = true;
    });
    filler.start();

    QMenu* menu = openMenuOfBar(window, "File");
    ASSERT_NE(menu, nullptr) << "the File menu did not open";
    for (QAction* action : menu->actions()) {
        if (action->text() == "Settings") {
            click(menu, Qt::LeftButton, menu->actionGeometry(action).center());
        }
    }
    ASSERT_TRUE(waitFor([&] { return applied && shown<QtApplicationConfigWindow>() == nullptr; }))
        << "the Settings window was not applied";
}

class UserLinksTest : public testing::Test {
protected:
    UserLinksTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    fs::path settings() const { return ostrel_test::studioSettingsFile(configHome.path()); }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir place;
};

// The settings are a link into the user's dotfiles, as stow makes it. A token typed into File > Settings reaches the
// file the link leads to, which is replaced beside itself, owner-only; the link stays, and nothing is said against it.
TEST_F(UserLinksTest, SettingsKeptAsALinkBySomeonesDotfilesAreSavedIntoTheFileItLeadsTo) {
    const fs::path alpha = place / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "main.yml", "is_main: true\nwidgets:\n  []\n");
    const fs::path dotfile = place / "dotfiles" / "ostrel" / ".config" / "OstrelStudio" / "app_cfg.yml";
    ostrel_test::writeFile(dotfile, ostrel_test::studioSettings({alpha}));
    fs::create_directories(settings().parent_path());
    fs::create_symlink(dotfile, settings());

    std::vector<std::string> told;
    bool applied = false;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_TRUE(waitFor([&] {
            return rowName(explorer, {"root", "projects", "alpha"}) != nullptr;
        })) << "the project the settings list did not open";
        told = shownMessages();

        ASSERT_NO_FATAL_FAILURE(applyToken(window, "tok-dotfiles-42", applied));
        const std::vector<std::string> afterApply = shownMessages();
        told.insert(told.end(), afterApply.begin(), afterApply.end());
        keepPictures(window, "settings-link-after-apply");
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_TRUE(applied);
    ASSERT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(fs::read_symlink(settings()), dotfile);
    const std::string saved = ostrel_test::readFile(dotfile);
    EXPECT_NE(saved.find("tok-dotfiles-42"), std::string::npos) << saved;
    EXPECT_NE(saved.find(alpha.string()), std::string::npos) << saved;
    EXPECT_EQ(modeOf(dotfile), 0600u);
    // Nothing left beside the link or beside the file it leads to.
    EXPECT_EQ(ostrel_test::entriesBelow(settings().parent_path()).size(), 1u);
    EXPECT_EQ(ostrel_test::entriesBelow(dotfile.parent_path()).size(), 1u);
}

// Settings kept as a link that a save cannot go through: the folder of the file it leads to refuses changes, or it
// leads nowhere. Apply in File > Settings is answered by a box that names the file the link leads to and the folder
// that refused, and that claims no kept file where there is none; the link and the file stay as they were.
TEST_F(UserLinksTest, SettingsThatCannotBeSavedThroughTheirLinkSayWhereAndWhy) {
    const fs::path dotfile = place / "dotfiles" / "ostrel" / "app_cfg.yml";
    const fs::path nowhere = place / "dotfiles" / "gone.yml";
    const std::string content = ostrel_test::studioSettings({});
    ostrel_test::writeFile(dotfile, content);
    fs::create_directories(settings().parent_path());

    // Starts the studio, closes the box it shows at the start when `toldAtStart`, applies a token in File > Settings
    // and gives what the box after it says.
    auto applyAndRead = [&](bool toldAtStart) {
        Told told;
        bool applied = false;
        const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
            QMainWindow& window = toolkit.getMainWindow();
            Told start;
            if (toldAtStart) {
                ASSERT_TRUE(readAndClose(start)) << "nothing was said at the start";
            }
            ASSERT_NO_FATAL_FAILURE(applyToken(window, "tok-not-saved", applied));
            ASSERT_TRUE(readAndClose(told)) << "nothing was said about the settings not saved";
            keepPictures(window, "settings-not-saved");
        });
        EXPECT_EQ(code, 0);
        return told.title + ": " + told.text;
    };

    fs::create_symlink(dotfile, settings());
    {
        ostrel_test::RefusingFolder refusing(dotfile.parent_path());
        if (!refusing.holds()) {
            GTEST_SKIP() << ostrel_test::RefusingFolder::kNotHeld;
        }
        EXPECT_EQ(applyAndRead(false),
                  "Cannot save the settings: The settings could not be written to " + settings().string() +
                      ": it is a link to " + dotfile.string() + ", and the folder " + dotfile.parent_path().string() +
                      " cannot be written (" + refusing.reason() +
                      "). The file keeps its previous content; the changed settings hold until the studio closes.");
    }
    EXPECT_EQ(ostrel_test::readFile(dotfile), content);

    fs::remove(settings());
    fs::create_symlink(nowhere, settings());
    EXPECT_EQ(applyAndRead(true), "Cannot save the settings: The settings could not be written to " +
                                      settings().string() + ": " + settings().string() + " is a link to " +
                                      nowhere.string() +
                                      ", which leads nowhere. No file was written; the changed settings hold until "
                                      "the studio closes.");
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(fs::read_symlink(settings()), nowhere);
}

// A received project holds a link to nowhere at "circuit1.yml", the next automatic name after its circuit "circuit".
// New Circuit and Duplicate, chosen from the explorer's menus, pass over it and make "circuit2" and "circuit3"; the
// link stays as it was, and nothing is said against it.
TEST_F(UserLinksTest, NewCircuitAndDuplicatePassOverALinkToNowhereAtTheNextName) {
    const fs::path alpha = place / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
    const fs::path planted = alpha / "circuit" / "circuit1.yml";
    const fs::path nowhere = place / "elsewhere" / "made.yml";
    fs::create_symlink(nowhere, planted);
    ostrel_test::writeFile(settings(), ostrel_test::studioSettings({alpha}));

    std::vector<std::string> told;
    bool madeShown = false;
    bool copyShown = false;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        const std::vector<std::string> circuits{"root", "projects", "alpha", "circuit"};
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, circuits, "circuit"));

        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, circuits, "New Circuit"));
        std::vector<std::string> made = circuits;
        made.push_back("circuit2");
        madeShown = waitFor([&] {
                        QLabel* row = rowName(explorer, made);
                        return (row != nullptr && row->isVisible()) || !shownMessages().empty();
                    }) &&
                    shownMessages().empty();
        told = shownMessages();
        keepPictures(toolkit.getMainWindow(), "new-circuit-past-a-link");
        if (!told.empty()) {
            return;
        }

        std::vector<std::string> original = circuits;
        original.push_back("circuit");
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, original, "Duplicate"));
        std::vector<std::string> copy = circuits;
        copy.push_back("circuit3");
        copyShown = waitFor([&] { return rowName(explorer, copy) != nullptr || !shownMessages().empty(); }) &&
                    shownMessages().empty();
        told = shownMessages();
        keepPictures(toolkit.getMainWindow(), "duplicate-past-a-link");
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_TRUE(madeShown);
    EXPECT_TRUE(copyShown);
    EXPECT_TRUE(fs::is_regular_file(alpha / "circuit" / "circuit2.yml"));
    EXPECT_EQ(ostrel_test::readFile(alpha / "circuit" / "circuit3.yml"),
              ostrel_test::readFile(alpha / "circuit" / "circuit.yml"));
    ASSERT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(fs::read_symlink(planted), nowhere);
    EXPECT_FALSE(fs::exists(place / "elsewhere"));
}

} // namespace user_links
