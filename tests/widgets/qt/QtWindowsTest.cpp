/*
 * Drives the application's dialogs with real Qt mouse events and checks what they show, what they
 * write back and when they go away. The create and settings windows get a result or a
 * configuration by reference; the tests own these objects, so they can still read them after the
 * window has deleted itself. Apart from the file choosers, the windows are held in a QPointer,
 * which turns null once the window is destroyed. The usual order is therefore: press a button, run
 * the posted deletions, look at the pointer, then at the data.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "shell/qt/QtApplicationConfigWindow.h"
#include "support/LogCapture.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "widgets/qt/dialogs/QtAboutWindow.h"
#include "widgets/qt/dialogs/QtDeviceConfigWindow.h"
#include "widgets/qt/dialogs/QtFileDialog.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"
#include "widgets/qt/dialogs/QtProjectCreateWindow.h"
#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

using ostrel_test::lightTheme;

// Runs the posted deletions, so that a window closed with delete-on-close is gone.
void flushDeletions() {
    // deleteLater() only posts an event, and no event loop runs between the steps of a test.
    // Naming the DeferredDelete type delivers such events now, and the null receiver takes in all
    // objects that have one pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sends a press without a release, to the label inside the button, so whatever follows was set off
// by the press alone. The close button of the about window waits for the release and is driven by
// hand in its test.
void pressButton(QtTextButtonWidget& button) {
    QTest::mousePress(button.label, Qt::LeftButton);
}

std::string text(QLineEdit* line) {
    return line->text().toStdString();
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false for a
// label in a window that is not on the screen, so it could not tell the two cases apart.
bool messageShown(const QtConfigurationWidgetBase& row) {
    return !row.messageLabel->isHidden() && !row.messageLabel->text().isEmpty();
}

class QtProjectCreateWindowTest : public testing::Test {
protected:
    QtProjectCreateWindowTest() : window(new QtProjectCreateWindow(&lightTheme(), builder, "Create project", result)) {}
    ~QtProjectCreateWindowTest() override {
        // The pointer is already null when the test closed the window, and deleting null does
        // nothing. After a test that stopped early the window is still alive and goes here, while
        // the builder and the result it was given still exist.
        delete window.data();
        flushDeletions();
    }

    void type(const std::string& name, const std::string& folder) {
        window->nameEntry->setText(name);
        window->pathEntry->setText(folder);
    }

    // The builder and the result stand before the window because members are built in order of
    // declaration and the window's constructor is handed both.
    ostrel_test::ScriptedAccessoryBuilder builder;
    ProjectCreateWindowResult result;
    QPointer<QtProjectCreateWindow> window;
    ostrel_test::TempDir place;
};

TEST_F(QtProjectCreateWindowTest, AsksForTheNameAboveTheFolderAndCreates) {
    // Sizes are expected as multiples of the theme's layout unit, so the test holds whatever pixel
    // size the theme gives that unit.
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(window->windowTitle(), "Create project");
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->size(), QSize(80 * mPx, 35 * mPx));
    EXPECT_EQ(window->applyButton->label->text(), "Create");
    ASSERT_EQ(window->contentLayout->count(), 2);
    EXPECT_EQ(window->contentLayout->itemAt(0)->widget(), window->nameRow->getShowable());
    EXPECT_EQ(window->contentLayout->itemAt(1)->widget(), window->pathRow->getShowable());
    EXPECT_EQ(window->nameRow->titleLabel->text(), "Project Name");
    EXPECT_EQ(window->pathRow->titleLabel->text(), "Path");
    EXPECT_EQ(window->pathRow->button->label->text(), "Browse");
    EXPECT_FALSE(window->pathRow->button->frame->isHidden());
    // Both rows have a browse button object; the name row keeps its own hidden, as it has nothing
    // to choose.
    EXPECT_TRUE(window->nameRow->button->frame->isHidden());

    type("demo", place.str());
    pressButton(*window->applyButton);
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(result.name, "demo");
    EXPECT_EQ(result.parentFolder, place.str());
}

TEST_F(QtProjectCreateWindowTest, BrowseFillsTheFolderUnlessTheChooserIsCancelled) {
    // One answer for each chooser, in order: the first press gets a folder, the second gets the
    // empty path of a cancelled chooser and must leave "/home/u/p" in the entry.
    builder.dirAnswers = {"/home/u/p", ""};
    pressButton(*window->pathRow->button);
    EXPECT_EQ(window->pathEntry->getText(), "/home/u/p");
    pressButton(*window->pathRow->button);
    EXPECT_EQ(window->pathEntry->getText(), "/home/u/p");
    ASSERT_EQ(builder.dialogs.size(), 2u);
    EXPECT_EQ(builder.dialogs[0].kind, "dir");
    EXPECT_EQ(builder.dialogs[0].caption, "Choose the project location");
    EXPECT_EQ(builder.dialogs[0].folder, "");
}

TEST_F(QtProjectCreateWindowTest, AWrongNameOrFolderIsSaidOnItsRowAndTheWindowStaysOpen) {
    // A plain file gives a path that exists but is no folder; "missing" is never created, so it
    // stands for a path that does not exist.
    ostrel_test::writeFile(place / "file", "x");
    struct Case {
        std::string name;
        std::string folder;
        bool badName;
        bool badFolder;
    };
    // First wrong names with a good folder, then wrong folders with a good name. The last case has
    // both wrong and expects both messages, so the check may not stop at the first row that fails.
    const std::vector<Case> cases{
        {"", place.str(), true, false},
        {"a/b", place.str(), true, false},
        {"..", place.str(), true, false},
        {"demo", "", false, true},
        {"demo", (place / "missing").string(), false, true},
        {"demo", (place / "file").string(), false, true},
        {"", "", true, true},
    };
    // One window goes through all the cases, so a message must also disappear again: after ".."
    // the name row shows one, and the next case, "demo" with no folder, expects that row to be
    // clear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.folder);
        type(c.name, c.folder);
        pressButton(*window->applyButton);
        // Without this a window that had wrongly closed would still be waiting for its deletion,
        // and the next assertion would not notice.
        flushDeletions();
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(messageShown(*window->nameRow), c.badName);
        EXPECT_EQ(messageShown(*window->pathRow), c.badFolder);
        EXPECT_TRUE(result.cancelled());
    }
    // Put right, the messages go and the window closes.
    type("demo", place.str());
    pressButton(*window->applyButton);
    // The messages are read before the deletions run, because the rows are gone once the window
    // is.
    EXPECT_FALSE(messageShown(*window->nameRow));
    EXPECT_FALSE(messageShown(*window->pathRow));
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(result.name, "demo");
}

TEST_F(QtProjectCreateWindowTest, ClosingWithoutCreatingLeavesTheResultEmpty) {
    // The entries are valid, so the empty result can come only from closing without a press on the
    // button, not from refused input.
    type("demo", place.str());
    window->close();
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(result.cancelled());
}

class QtApplicationConfigWindowTest : public testing::Test {
protected:
    // The window is made in the body, after the configuration has its values, since it fills its
    // entries from them while it is built.
    QtApplicationConfigWindowTest() {
        config.tokenId = "secret-token-123";
        config.projects = {"/home/u/demo"};
        window = new QtApplicationConfigWindow(&lightTheme(), config);
    }
    ~QtApplicationConfigWindowTest() override {
        delete window.data();
        flushDeletions();
    }

    QLineEdit* tokenLine() { return window->tokenEntry->lineEdit; }

    ApplicationConfig config;
    QPointer<QtApplicationConfigWindow> window;
};

TEST_F(QtApplicationConfigWindowTest, ShowsTheTokenMaskedUntilRevealed) {
    EXPECT_EQ(window->windowTitle(), "Ostrel Studio Configuration");
    EXPECT_EQ(window->applyButton->label->text(), "Apply");
    EXPECT_EQ(window->tokenRow->titleLabel->text(), "Build Token");
    EXPECT_EQ(text(tokenLine()), "secret-token-123");
    // alignment() combines a horizontal and a vertical flag, so the one bit is tested instead of
    // comparing the whole value.
    EXPECT_TRUE(tokenLine()->alignment() & Qt::AlignRight);
    EXPECT_EQ(tokenLine()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->tokenRow->button->label->text(), "Show");

    pressButton(*window->tokenRow->button);
    EXPECT_EQ(tokenLine()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(window->tokenRow->button->label->text(), "Hide");
    pressButton(*window->tokenRow->button);
    EXPECT_EQ(tokenLine()->echoMode(), QLineEdit::Password);
}

TEST_F(QtApplicationConfigWindowTest, ApplyStoresATrimmedTokenAndNeverLogsIt) {
    // The capture is in place before the first press, so whatever revealing or applying the token
    // logs is searched for both the old and the new one.
    ostrel_test::LogCapture capture(ostrel::DEBUG);
    window->tokenEntry->setText("  pasted-token \n");
    pressButton(*window->tokenRow->button);
    pressButton(*window->applyButton);
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(config.tokenId, "pasted-token");
    EXPECT_EQ(config.projects, (std::vector<std::string>{"/home/u/demo"}));
    EXPECT_FALSE(capture.contains("pasted-token"));
    EXPECT_FALSE(capture.contains("secret-token-123"));
}

TEST_F(QtApplicationConfigWindowTest, AnEmptyTokenIsStored) {
    window->tokenEntry->setText("");
    pressButton(*window->applyButton);
    // Read without running the deletions: the press itself stores the token, and the fixture
    // clears away the window.
    EXPECT_EQ(config.tokenId, "");
}

TEST_F(QtApplicationConfigWindowTest, ABuildServiceItCannotUseIsRefusedWithTheReason) {
    EXPECT_EQ(window->serviceRow->titleLabel->text(), "Build Service");
    EXPECT_FALSE(window->serviceEntry->lineEdit->placeholderText().isEmpty());
    // The token is changed along with the address, to show that an apply stores both or neither.
    window->tokenEntry->setText("new-token");
    // Each address breaks a different rule: http instead of https, a path after the host, no host
    // before the port, and a port above 65535.
    for (const char* address :
         {"http://builds.example", "https://builds.example/path", "https://:443", "https://builds.example:99999"}) {
        SCOPED_TRACE(address);
        window->serviceEntry->setText(address);
        pressButton(*window->applyButton);
        flushDeletions();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(messageShown(*window->serviceRow));
        EXPECT_TRUE(window->serviceRow->messageLabel->text().contains(address));
        // Nothing is changed by a refused apply.
        EXPECT_EQ(config.tokenId, "secret-token-123");
        EXPECT_EQ(config.buildService, "");
    }
    window->serviceEntry->setText(" https://builds.example:8443/ ");
    pressButton(*window->applyButton);
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(config.buildService, "https://builds.example:8443");
    EXPECT_EQ(config.tokenId, "new-token");
}

TEST_F(QtApplicationConfigWindowTest, AnEmptyBuildServiceGoesBackToTheEnvironmentsOne) {
    config.buildService = "https://builds.example";
    // The fixture's window was built before the address was set, so a new one has to read the
    // changed configuration.
    delete window.data();
    window = new QtApplicationConfigWindow(&lightTheme(), config);
    EXPECT_EQ(window->serviceEntry->getText(), "https://builds.example");
    // Spaces alone count as empty.
    window->serviceEntry->setText("  ");
    pressButton(*window->applyButton);
    EXPECT_EQ(config.buildService, "");
}

TEST(QtDeviceConfigWindowTest, ShowsTheSerialAndOkOnlyCloses) {
    ApplicationConfig config;
    config.tokenId = "t";
    // The serial number holds tags on purpose: as plain text they are shown as they stand, while a
    // label left to detect the format would draw a bold 1.
    QPointer<QtDeviceConfigWindow> window = new QtDeviceConfigWindow(&lightTheme(), config, "SIM<b>1</b>");
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(window->windowTitle(), "Device Info");
    EXPECT_EQ(window->size(), QSize(70 * mPx, 25 * mPx));
    EXPECT_EQ(window->serialRow->titleLabel->text(), "Serial Number:");
    auto* serial = qobject_cast<QLabel*>(window->serialRow->hosted.data());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->text(), "SIM<b>1</b>");
    EXPECT_EQ(serial->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->applyButton->label->text(), "Ok");
    pressButton(*window->applyButton);
    flushDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(config.tokenId, "t");
}

TEST(QtAboutWindowTest, ShowsNameLogoVersionAndANeutralCreditAndClosesOnRelease) {
    QPointer<QtAboutWindow> window = new QtAboutWindow(&lightTheme());
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(window->windowTitle(), "About");
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->size(), QSize(42 * mPx, 56 * mPx));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->productName->label->text(), "Ostrel Studio");
    EXPECT_EQ(window->version->label->text(), "Version 0.1");
    EXPECT_EQ(window->logo->getIcon(), "ostrel_color");
    const QString credit = window->credit->label->text();
    EXPECT_FALSE(credit.isEmpty());
    for (const char* sign : {"\u2122", "\u00AE", "\u00A9", "(R)", "(TM)"}) {
        EXPECT_FALSE(credit.contains(QString::fromUtf8(sign))) << sign;
    }
    // Top to bottom: name, logo, version, credit, "Close", each centred.
    const std::vector<QWidget*> order{
        static_cast<QWidget*>(window->productName->getShowable()), static_cast<QWidget*>(window->logo->getShowable()),
        static_cast<QWidget*>(window->version->getShowable()), static_cast<QWidget*>(window->credit->getShowable()),
        static_cast<QWidget*>(window->closeButton->getShowable())};
    // Asserted before the loop, because itemAt() gives null past the end and the loop uses its
    // result unchecked.
    ASSERT_EQ(window->column->count(), 5);
    for (int i = 0; i < 5; ++i) {
        auto* row = qobject_cast<QtCenteredWidget*>(window->column->itemAt(i)->widget());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->centered, order[static_cast<std::size_t>(i)]);
    }

    // The press alone must not close the window. Running the deletions between press and release
    // proves it, and the assertion keeps the release from going to a window that is gone.
    QTest::mousePress(window->closeButton->label, Qt::LeftButton);
    flushDeletions();
    ASSERT_FALSE(window.isNull());
    QTest::mouseRelease(window->closeButton->label, Qt::LeftButton);
    flushDeletions();
    EXPECT_TRUE(window.isNull());
}

TEST(QtMessageWindowTest, ShowsAModalBoxWithTheKindsIconWithoutWaiting) {
    const std::vector<std::pair<MessageKind, QMessageBox::Icon>> kinds{
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    for (const auto& [kind, icon] : kinds) {
        // The call has to return while the box is still open; one that waited for an answer would
        // hold the test here, as nobody presses a button.
        QPointer<QMessageBox> box = showQtMessage(kind, "Cannot open the project", "<b>x</b> is not a project.");
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->windowTitle(), "Cannot open the project");
        EXPECT_EQ(box->text(), "<b>x</b> is not a project.");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->close();
        flushDeletions();
        EXPECT_TRUE(box.isNull());
    }
}

TEST(QtFileChooserTest, ACancelledChooserGivesAnEmptyPath) {
    // Cancels each chooser as soon as it is up, as the user would with Escape.
    QTimer cancel;
    // The choosers block until they are finished, so the timer fires from within their own event
    // loop. It repeats every 20 ms, which lets one timer serve both; a tick with no modal dialog
    // up does nothing.
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    cancel.start(20);
    std::unique_ptr<FileDialog> file(QtFileDialog::choose("Choose a file", "/"));
    std::unique_ptr<FileDialog> folder(QtDirDialog::choose("Choose the project location", ""));
    EXPECT_TRUE(file->cancelled());
    EXPECT_TRUE(folder->cancelled());
}

} // namespace
