/*
 * Starts the studio inside the test process on a settings file written beforehand, and drives its
 * window with clicks and keys from a callback handed to runStudioDriven. The callback only acts
 * and copies what it sees (box titles, texts, whether a row is there) into locals of the test,
 * which outlive the window. Once the run has returned, the test compares those locals with the
 * expected wording and reads the files again. Order matters: environment, project files,
 * permissions and settings have to be in place before the run starts. A fatal check inside the
 * callback ends only the callback, so the checks after the run are still reached.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "MessageReading.h"
#include "StudioDriving.h"
#include "StudioRun.h"
#include "ZipArchive.h"
#include "app/NavigationService.h"
#include "core/SystemErrorText.h"
#include "core/files/PathText.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/LocalBuildService.h"
#include "support/RefusingFolder.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

// What the studio refuses, told to the user in its own window: each refusal shows a message that says what happened
// and what was kept, and the files stay as they were.

namespace {

namespace fs = std::filesystem;
using namespace studio_test;

// An upper bound, not a pause: a wait ends as soon as its condition holds, so only a failing one
// costs the full 15 seconds.
constexpr int kRefusalTimeoutMs = 15000;

// qWaitFor keeps processing events between polls, so the studio goes on working on this same
// thread during the wait. The condition is evaluated repeatedly, so anything it assigns must be
// right to assign again on each poll.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kRefusalTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// GoogleTest builds a new fixture object for each test, so no test sees the settings or projects
// of another. Both folders are members, hence they exist before the constructor body runs and are
// still there while the destructor body restores permissions.
class RefusalsTest : public testing::Test {
protected:
    RefusalsTest() {
        // The last argument 1 replaces a value that is already set. This matters because the
        // environment belongs to the whole process, and a previous fixture will have left its own
        // folder there.
        setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
        setenv("OSTREL_SIMULATED_UNITS", "1", 1);
    }

    ~RefusalsTest() override {
        // The folders the test made read-only are the test's to clean up.
        std::error_code ignored;
        // Takes an error code so that a folder that cannot be listed does not throw out of a
        // destructor. A directory is handed to the loop before the iterator enters it, so it has
        // its owner bits back by the time its content is read.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(projects.path(), ignored)) {
            // Adding leaves the other bits alone: the circuit set to 0444 becomes 0744, and the
            // project folder set to 0555 becomes 0755.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        // The iterator yields what lies below the folder but not the folder itself, so that one is
        // done separately.
        fs::permissions(projects.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    fs::path configFile() const { return ostrel_test::studioSettingsFile(configHome.path()); }

    // Has to be called before runStudioDriven, as the listed projects are expected to be there
    // from the start. Only the build test passes a token.
    void listProjects(const std::vector<fs::path>& folders, const std::string& token = "") {
        ostrel_test::writeFile(configFile(), ostrel_test::studioSettings(folders, token));
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir projects;
};

TEST_F(RefusalsTest, RefusedNewLogsUnitNamesAndSavesAreToldAndChangeNothing) {
    const fs::path alpha = projects / "alpha";
    const fs::path circuit = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(circuit, kEmptyCircuit);
    // Set after the content is written, and on the file alone: the project's folders stay
    // writable, so the studio can still make the log folder this test uses, and only the save is
    // refused.
    fs::permissions(circuit, fs::perms(0444));
    listProjects({alpha});

    // One entry per message, added just before the box is read, so a missing box leaves its own
    // entry blank instead of shifting the later ones.
    std::vector<Told> told;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_TRUE(waitFor([&] {
            return rowLabel(explorer, {"root", "devices", "SIM00001"}) == "NewDevice";
        })) << "the unit did not show";
        // A fatal failure inside a helper returns only from that helper. The wrapper makes the
        // callback return as well, so no later step runs on a tree that is not in the expected
        // state.
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "log"));

        // "New Log" from the log folder's menu.
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, {"root", "projects", "alpha", "log"}, "New Log"));
        told.emplace_back();
        ASSERT_TRUE(readAndClose(told.back())) << "nothing was said about the new log";

        // A name that cannot be a unit's, typed into the unit's row.
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, {"root", "devices", "SIM00001"}, "Rename"));
        QLineEdit* entry = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // Node, row and field are looked up afresh on each poll, and entry is set back to null
            // whenever one of them is missing, so the pointer used below comes from the last,
            // successful poll.
            TreeNode* node = explorer.findNodeById({"root", "devices", "SIM00001"});
            auto* row = node != nullptr ? dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get()) : nullptr;
            entry = row != nullptr ? row->renameEntry.data() : nullptr;
            return entry != nullptr && entry->isVisible();
        })) << "the unit's name did not open for editing";
        click(entry);
        // With the old name selected, typing replaces it. Otherwise the field could end up as
        // "NewDevicea/b", and the message checked below would quote that.
        entry->selectAll();
        type(entry, "a/b");
        key(entry, Qt::Key_Return);
        told.emplace_back();
        ASSERT_TRUE(readAndClose(told.back())) << "nothing was said about the unit's name";
        EXPECT_EQ(rowLabel(explorer, {"root", "devices", "SIM00001"}), "NewDevice");

        // An edit of the read-only circuit: a ground placed from the tool bar.
        QtCircuitTab* tab = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCircuit(builder, explorer, "alpha", "main", tab));
        auto* ground = static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Ground).getShowable());
        QWidget* board = tab->getBoard()->getView()->viewport();
        click(ground);
        // The cross cursor is the sign that the editor is in placing mode. A board click sent
        // earlier might place nothing, and then no save would be tried or refused.
        ASSERT_TRUE(waitFor([&] { return board->cursor().shape() == Qt::CrossCursor; }))
            << "the ground did not start placing";
        ASSERT_NO_FATAL_FAILURE(boardClick(toolkit.getMainWindow(), tab->getBoard()));
        told.emplace_back();
        ASSERT_TRUE(readAndClose(told.back())) << "nothing was said about the refused save";
    });

    EXPECT_EQ(code, 0);
    // Fatal, because the checks below index up to told[2], which must not be read if the callback
    // stopped early.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].title, "Cannot create");
    EXPECT_EQ(told[0].text, "No log was created: a log is recorded from a unit (with the scope, or a monitor's "
                            "recording), and never starts empty. The logs of \"alpha\" are as they were.");
    EXPECT_EQ(told[1].title, "Cannot rename the unit");
    // rfind with position 0 can match only at the very beginning, so this is a starts-with test.
    // The wording between this beginning and the sentence looked for next is left open.
    EXPECT_EQ(told[1].text.rfind("Cannot rename the unit \"NewDevice\" to \"a/b\": a name must be one plain", 0), 0u)
        << told[1].text;
    EXPECT_NE(told[1].text.find("It keeps the name \"NewDevice\"."), std::string::npos) << told[1].text;
    EXPECT_EQ(told[2].title, "Cannot save");
    EXPECT_EQ(told[2].text, "Could not write " + circuit.string() + ": " + ostrel::system_error_text::reasonOf(EACCES) +
                                ". The file keeps its previous content. The change was undone: the tab shows what the "
                                "file holds.");

    EXPECT_EQ(ostrel_test::readFile(circuit), kEmptyCircuit);
    // The mask keeps just the permission bits, so the comparison holds only if the mode is still
    // exactly 0444: the studio has not made the file writable to get its save through.
    EXPECT_EQ(fs::status(circuit).permissions() & fs::perms::mask, fs::perms(0444));
    // The test never creates this folder, and is_empty throws on a missing path, so this also
    // requires that the studio made it.
    EXPECT_TRUE(fs::is_empty(alpha / "log"));
    EXPECT_NE(ostrel_test::readFile(configFile()).find("NewDevice"), std::string::npos);
}

TEST_F(RefusalsTest, SettingsThatCannotBeReadAreNamedAtStartWithWhereTheyWereKept) {
    // The bracket is opened and never closed, which makes the whole text invalid YAML, including
    // the token line after it.
    const std::string damaged = "projects: [" + (projects / "alpha").string() + "\ntokenId: tok-7\n";
    ostrel_test::writeFile(configFile(), damaged);

    Told told;
    // Starts as the failing answer: if the callback stops before the tree is looked at, the check
    // below fails instead of passing by default.
    bool projectShown = true;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        ASSERT_TRUE(readAndClose(told)) << "nothing was said about the settings";
        projectShown = toolkit.getExplorerTree().findNodeById({"root", "projects", "alpha"}) != nullptr;
    });

    EXPECT_EQ(code, 0);
    const std::string backup = configFile().string() + ".bak";
    EXPECT_EQ(told.title, "Settings not read");
    EXPECT_EQ(told.text, "The studio's settings " + configFile().string() +
                             " could not be read. The file was kept as " + backup +
                             ", and the studio starts from the default settings: no project is reopened, there is no "
                             "build token, and units take new names.");
    // The backup must equal the damaged text byte for byte, so the user can still repair it by
    // hand.
    EXPECT_EQ(ostrel_test::readFile(backup), damaged);
    EXPECT_FALSE(projectShown);
}

TEST_F(RefusalsTest, AProjectWhoseMissingFoldersCannotBeMadeOpensReadOnlyAndSaysSo) {
    const fs::path shared = projects / "shared";
    const fs::path circuit = shared / "circuit" / "main.yml";
    ostrel_test::writeFile(circuit, kEmptyCircuit);
    // Not recursive: nothing can be added directly in the project folder, but its circuit folder
    // keeps its own mode. The new circuit tried below is thus refused because the project as a
    // whole is read-only, not because its folder would reject the file.
    fs::permissions(shared, fs::perms(0555));
    listProjects({shared});

    std::vector<Told> told;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        told.emplace_back();
        // This box comes up by itself at the start, so it is read and closed before the tree is
        // touched.
        ASSERT_TRUE(readAndClose(told.back())) << "nothing was said about the project";
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "shared"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "shared", "circuit"}, "main"));
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, {"root", "projects", "shared", "circuit"}, "New Circuit"));
        told.emplace_back();
        ASSERT_TRUE(readAndClose(told.back())) << "nothing was said about the new circuit";
    });

    EXPECT_EQ(code, 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].title, "Project opened read-only");
    // Four folders are named as lacking. The circuit folder is not among them, since writing
    // main.yml created it.
    EXPECT_EQ(told[0].text,
              "The project \"shared\" is opened read-only: its folder " + shared.string() +
                  " lacks the configuration, monitor, logsetup and log folders, which cannot be made "
                  "(the project folder is read-only). Its files can be viewed, but nothing in it is saved, "
                  "created or renamed.");
    EXPECT_EQ(told[1].title, "Cannot create");
    EXPECT_EQ(told[1].text, "Cannot create \"circuit\": the project \"shared\" was opened read-only, as its folder "
                            "cannot be written. Nothing was changed.");
    EXPECT_EQ(ostrel_test::readFile(circuit), kEmptyCircuit);
    // The name the new circuit would have had, as the refusal quotes it: "circuit".
    EXPECT_FALSE(fs::exists(shared / "circuit" / "circuit.yml"));
    EXPECT_FALSE(fs::exists(shared / "log"));
    // It stays listed, to be opened again at the next start.
    EXPECT_NE(ostrel_test::readFile(configFile()).find(shared.string()), std::string::npos);
}

// Remove, chosen from a circuit's menu, on a file whose folder the system does not let change: a box says why, and
// the row, the file and the circuit's place in the project stay, as the next start would show them anyway.
TEST_F(RefusalsTest, ARemovalTheSystemRefusesIsToldAndTheRowStays) {
    const fs::path alpha = projects / "alpha";
    const fs::path circuit = alpha / "circuit" / "main.yml";
    ostrel_test::writeFile(circuit, kEmptyCircuit);
    listProjects({alpha});
    // Made only after the circuit has been written into that folder, and kept as a local of the
    // test so that it lasts for the whole run.
    ostrel_test::RefusingFolder refusing(circuit.parent_path());
    // Where the refusal cannot be brought about, the removal would simply succeed, so the test is
    // skipped before the studio starts.
    if (!refusing.holds()) {
        GTEST_SKIP() << ostrel_test::RefusingFolder::kNotHeld;
    }

    Told told;
    bool rowStays = false;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        const std::vector<std::string> row{"root", "projects", "alpha", "circuit", "main"};
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "circuit"}, "main"));
        keepPicture(toolkit.getMainWindow(), "removal-refused-before");
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, row, "Remove"));
        ASSERT_TRUE(readAndClose(told)) << "nothing was said about the removal";
        // The row is looked up again after the box has closed, and a null result counts as gone.
        rowStays = rowName(explorer, row) != nullptr && rowName(explorer, row)->isVisible();
        keepPicture(toolkit.getMainWindow(), "removal-refused-after");
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(told.title, "Cannot remove");
    EXPECT_EQ(told.text, "Cannot remove \"main\": " + circuit.string() + " could not be deleted: " + refusing.reason() +
                             ". It stays in the project.");
    EXPECT_TRUE(rowStays);
    EXPECT_EQ(ostrel_test::readFile(circuit), kEmptyCircuit);
}

// Remove, chosen from a circuit's menu, when a pipe has taken the circuit's file name since the start: the name goes
// from the project (removing it never opens the pipe) and so does the row, and nothing claims a removal that did not
// happen.
TEST_F(RefusalsTest, RemoveTakesAPipeThatTookADocumentsNameAwayWithItsRow) {
    const fs::path alpha = projects / "alpha";
    const fs::path circuit = alpha / "circuit" / "x.yml";
    // A second circuit that nobody removes; the last check shows that removing "x" left it
    // untouched.
    ostrel_test::writeFile(alpha / "circuit" / "main.yml", kEmptyCircuit);
    ostrel_test::writeFile(circuit, kEmptyCircuit);
    listProjects({alpha});

    bool rowGone = false;
    bool boxShown = true;
    const int code = runStudioDriven([&](Builder&, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        const std::vector<std::string> row{"root", "projects", "alpha", "circuit", "x"};
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha"}, "circuit"));
        ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", "alpha", "circuit"}, "x"));
        // The swap waits until the row is unfolded, so the studio has listed "x" as an ordinary
        // file. The file goes first because mkfifo fails on a name that exists. Nothing ever
        // writes to this pipe, so an ordinary open for reading would block and hang the window.
        fs::remove(circuit);
        ASSERT_EQ(::mkfifo(circuit.c_str(), 0600), 0);
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(explorer, row, "Remove"));
        // The result is kept rather than asserted, so the box check and the picture still happen
        // when the row stays.
        rowGone = waitFor([&] { return rowName(explorer, row) == nullptr; });
        boxShown = shown<QMessageBox>() != nullptr;
        keepPicture(toolkit.getMainWindow(), "removal-of-a-pipe-after");
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(rowGone);
    EXPECT_FALSE(boxShown);
    // symlink_status looks at the name itself, without following a link, so whatever is left under
    // it counts as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(circuit))) << "the pipe stayed on disk";
    EXPECT_EQ(ostrel_test::readFile(alpha / "circuit" / "main.yml"), kEmptyCircuit);
}

// Whether an upload the service received holds the marker, its archive opened.
bool uploaded(ostrel_test::LocalBuildService& service, const std::string& marker) {
    for (const build_service::RecordedRequest& request : service->requests()) {
        for (const build_service::RecordedPart& part : request.parts) {
            // Searches the unpacked entries, since a compressed one would not show the marker in
            // the raw bytes of the part.
            for (const auto& [name, content] : build_service::ZipArchive::read(part.content)) {
                if (content.find(marker) != std::string::npos) {
                    return true;
                }
            }
        }
    }
    return false;
}

// A project sent by someone else names a file of the user's as a block's source: Build asks first, Cancel sends
// nothing, and only agreeing sends the file.
TEST_F(RefusalsTest, ABuildAsksBeforeSendingAFileFromOutsideTheProject) {
    ostrel_test::LocalBuildService service;
    buildOn(service.url(), service.caFile());
    // A folder of its own, apart from the projects folder, which is what makes the source file an
    // outside one.
    ostrel_test::TempDir home;
    // The circuit holds only the path of the file, so finding this text in an upload proves that
    // the file's content was sent.
    const std::string marker = "SECRET-4711";
    ostrel_test::writeFile(home / ".ssh" / "id_rsa.v", "// " + marker + "\nmodule secret;\nendmodule\n");
    const fs::path alpha = projects / "alpha";
    ostrel_test::writeFile(alpha / "circuit" / "main.yml",
                           circuitWithBlockSource((home / ".ssh" / "id_rsa.v").string()));
    listProjects({alpha}, ostrel_test::LocalBuildService::token);

    std::vector<std::string> asked;
    std::size_t requestsBeforeAgreeing = 0;
    std::string status;
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QLabel* project = nullptr;
        ASSERT_TRUE(waitFor([&] { return (project = rowName(explorer, {"root", "projects", "alpha"})) != nullptr; }));
        click(project);
        QtProjectTab* tab = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // The tab cache is asked without the "root" that tree paths begin with. The cast gives
            // null while no such tab exists, and the wait goes on.
            tab = dynamic_cast<QtProjectTab*>(
                builder.getNavigationService().getTabCache().get({"projects", "alpha"}).get());
            return tab != nullptr && tab->buildButton->label->isVisible();
        })) << "the project tab did not show";
        auto* build = static_cast<QWidget*>(tab->buildButton->getShowable());

        // Asked, then cancelled; asked again, then agreed.
        for (QMessageBox::ButtonRole choice : {QMessageBox::RejectRole, QMessageBox::AcceptRole}) {
            click(build);
            QMessageBox* box = nullptr;
            ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; })) << "nothing was asked";
            asked.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
            // Both rounds save under one name, so the picture that remains is of the second box.
            box->grab().save(
                QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/refusal-outside-sources.png"));
            QAbstractButton* chosen = nullptr;
            // The button is picked by its role, so its label can change without breaking the test.
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == choice) {
                    chosen = button;
                }
            }
            ASSERT_NE(chosen, nullptr);
            // Overwritten in each round, so the value that remains was taken after the first box
            // was cancelled and just before the second is agreed to. It must be 0.
            requestsBeforeAgreeing = service->requests().size();
            // The box may be deleted when it closes. QPointer then turns null, so the wait does
            // not touch a dangling pointer.
            QPointer<QMessageBox> open(box);
            click(chosen);
            ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); }));
        }
        const bool ended = waitFor(
            [&] {
                // Each poll moves the service's clock on by 50 ms, so the build makes progress
                // while the studio asks for its state. Either outcome ends the wait, and the check
                // after the run demands the successful one.
                service.advance(std::chrono::milliseconds(50));
                status = tab->statusText->label->text().toStdString();
                return status.rfind("Build finished correctly", 0) == 0 || status.rfind("Build failed", 0) == 0;
            },
            60000);
        ASSERT_TRUE(ended) << status;
    });

    EXPECT_EQ(code, 0);
    ASSERT_EQ(asked.size(), 2u);
    // The box shows the path as resolvedPath gives it, which can differ from the one written in
    // the circuit, for example when the temporary folder is reached through a link.
    const std::string secret = ostrel::path_text::resolvedPath((home / ".ssh" / "id_rsa.v").string());
    EXPECT_EQ(asked[0], "Send files from outside the project?: The circuits of alpha use a source file from outside "
                        "the project folder " +
                            alpha.string() + ". Building sends its whole content to the build service at " +
                            service.url() + ":\n\n    " + secret +
                            "\n\nBuild only if you expect the project to use these files. Cancel sends nothing.");
    // Cancelling is not remembered as an answer: the second click on Build asks the same question
    // again, word for word.
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_EQ(requestsBeforeAgreeing, 0u) << "the cancelled build reached the service";
    EXPECT_EQ(status.rfind("Build finished correctly", 0), 0u) << status;
    EXPECT_TRUE(uploaded(service, marker));
}

} // namespace
