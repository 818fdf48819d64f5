#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/PipeBound.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// A document of an open project turns into a pipe behind the studio's back (a received project can hold one). A
// click on its row opens its tab at once, which says why the file is not read, and the window goes on answering.

namespace pipe_document {

namespace fs = std::filesystem;
using namespace studio_test;

constexpr int kTimeoutMs = 30000;

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

class PipeDocumentTest : public testing::Test {
protected:
    PipeDocumentTest() { setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1); }

    // Settings that open the project at the start.
    void listProject(const fs::path& project) {
        ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()),
                               ostrel_test::studioSettings({project}));
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir place;
};

TEST_F(PipeDocumentTest, AConfigurationThatBecameAPipeShowsWhyOnItsTabAndTheWindowKeepsAnswering) {
    const fs::path alpha = place / "alpha";
    const fs::path document = alpha / "configuration" / "c.yml";
    ostrel_test::writeFile(document, "signals:\n  gain: 2\n");
    listProject(alpha);

    std::string reason;
    bool tabShown = false;
    bool menuOpened = false;
    bool readerHeld = false;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "configuration"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "configuration"}, "c"));

        // Behind the studio's back, the document becomes a pipe that no one writes.
        fs::remove(document);
        ASSERT_EQ(::mkfifo(document.c_str(), 0600), 0);

        ostrel_test::WaitingReaderRelease watch(document);
        click(rowName(explorer, {"root", "projects", "alpha", "configuration", "c"}));
        QLabel* shownReason = nullptr;
        tabShown = waitFor([&] {
            auto tab = builder.getNavigationService().getTabCache().get({"projects", "alpha", "configuration", "c"});
            if (tab == nullptr) {
                return false;
            }
            auto* page = static_cast<QWidget*>(tab->getShowable());
            shownReason = page != nullptr ? page->findChild<QLabel*>("refusal") : nullptr;
            return shownReason != nullptr && shownReason->isVisible();
        });
        if (shownReason != nullptr) {
            reason = shownReason->text().toStdString();
        }
        keepPicture(window, "pipe-document-tab");

        // The File menu opens with a click, as the user tried.
        if (QMenu* file = openMenuOfBar(window, "File")) {
            menuOpened = true;
            file->close();
        }
        watch.finish();
        readerHeld = watch.releasedAReader();
    });

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(readerHeld) << "the window waited on the pipe for a writer";
    EXPECT_TRUE(tabShown);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(reason,
              "The file was not read: " + document.string() + " is not a plain file (a pipe); nothing is read from it");
    struct stat status {};
    ASSERT_EQ(::lstat(document.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Duplicate, chosen from the menu of a circuit that became a pipe: the box names the circuit's file as what cannot be
// read, in the reader's words, not the copy; no copy is made or shown, and the window did not wait on the pipe.
TEST_F(PipeDocumentTest, ADuplicateOfADocumentThatBecameAPipeNamesTheDocument) {
    const fs::path alpha = place / "alpha";
    const fs::path document = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(document, "is_main: true\nwidgets:\n  []\n");
    listProject(alpha);

    Told told;
    bool copyShown = true;
    bool readerHeld = false;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        const std::vector<std::string> circuits{"root", "projects", "alpha", "circuit"};
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, circuits, "main"));

        fs::remove(document);
        ASSERT_EQ(::mkfifo(document.c_str(), 0600), 0);
        ostrel_test::WaitingReaderRelease watch(document);
        std::vector<std::string> row = circuits;
        row.push_back("main");
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, row, "Duplicate"));
        ASSERT_TRUE(readAndClose(told, kTimeoutMs)) << "nothing was said about the duplicate";
        std::vector<std::string> copy = circuits;
        copy.push_back("main1");
        copyShown = rowName(explorer, copy) != nullptr;
        keepPicture(toolkit.getMainWindow(), "pipe-document-duplicate");
        watch.finish();
        readerHeld = watch.releasedAReader();
    });

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(readerHeld) << "the window waited on the pipe for a writer";
    EXPECT_EQ(told.title, "Cannot duplicate");
    EXPECT_EQ(told.text, "Cannot duplicate \"main\": " + document.string() + " could not be copied to " +
                             (alpha / "circuit" / "main1.yml").string() + ": " + document.string() +
                             " is not a plain file (a pipe); nothing is read from it.");
    EXPECT_FALSE(copyShown);
    EXPECT_FALSE(fs::exists(fs::symlink_status(alpha / "circuit" / "main1.yml")));
    EXPECT_TRUE(fs::is_fifo(document));
}

} // namespace pipe_document
