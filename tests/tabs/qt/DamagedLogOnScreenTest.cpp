// A damaged signal log opened in the tab area: the user reads why it was not opened in its tab, and in a message when
// it was read in the background; a log cut at its end shows its waves under a note that it was cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LogTabStack.h"
#include "model/files/log/OslogFormat.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"

namespace {

// A log of the signals a, b and c with `count` records, whose header declares `declared` signals.
std::string logBytes(std::uint64_t declared, std::size_t count) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b", "c"});
    bytes[0] = static_cast<char>(declared);
    for (std::size_t r = 0; r < count; ++r) {
        const double x = static_cast<double>(r);
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, {std::sin(0.01 * x), std::cos(0.02 * x), 0.001 * x});
    }
    return std::string(bytes.begin(), bytes.end());
}

// A log of the signals a, b and c with a record at each of `times`; with `cutAfterA`, the last record ends after its
// value of a, as a recording stopped part-way through it.
std::string logAt(const std::vector<double>& times, bool cutAfterA = false) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b", "c"});
    for (const double t : times) {
        ostrel::oslog::appendRecord(bytes, t, {std::sin(100 * t), std::cos(50 * t), t});
    }
    if (cutAfterA) {
        bytes.resize(bytes.size() - 2 * sizeof(double));
    }
    return std::string(bytes.begin(), bytes.end());
}

// Messages shown as the studio shows them, in a window of their own, and recorded.
class OnScreenMessages : public ostrel_test::ScriptedAccessoryBuilder {
public:
    void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
        ScriptedAccessoryBuilder::showMessage(kind, title, text);
        showQtMessage(kind, title, text);
    }
};

class DamagedLogOnScreenTest : public testing::Test, public ostrel_test::LogTabStack<OnScreenMessages> {
protected:
    DamagedLogOnScreenTest() {
        const std::filesystem::path logs = dir / "demo" / "log";
        std::filesystem::create_directories(logs);
        // One signal more declared than named: read at once.
        ostrel_test::writeFile(logs / "cutheader.oslog", logBytes(4, 200));
        // One signal more named than declared, large enough to be read in the background.
        ostrel_test::writeFile(logs / "huge.oslog",
                               logBytes(2, BackgroundResourceLoader::kBackgroundLoadBytes / 32 + 1));
        // Cut after the time and the first value of its last record.
        std::string cut = logBytes(3, 201);
        cut.resize(cut.size() - 16);
        ostrel_test::writeFile(logs / "cut.oslog", cut);
        // Two records at one time: read as a log, but no wave can be made of its signals.
        std::vector<double> times;
        for (int r = 0; r < 100; ++r) {
            times.push_back(1e-3 * (r == 50 ? r - 1 : r));
        }
        ostrel_test::writeFile(logs / "unordered.oslog", logAt(times));
        // Cut after the value of a in a last record at the time of the one before: only a's wave cannot be made.
        times.assign({});
        for (int r = 0; r < 100; ++r) {
            times.push_back(1e-3 * r);
        }
        times.push_back(times.back());
        ostrel_test::writeFile(logs / "cutlate.oslog", logAt(times, true));
        EXPECT_TRUE(projectService.loadProject((dir / "demo").string()));
        showArea();
    }

    ~DamagedLogOnScreenTest() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top) != nullptr) {
                top->close();
            }
        }
    }

    // A shown label of the tab area by its object name; null when none shows.
    QLabel* shownLabel(const char* name) {
        for (QLabel* label : area()->findChildren<QLabel*>(name)) {
            if (label->isVisible()) {
                return label;
            }
        }
        return nullptr;
    }

    // The message box shown over the window; null when none shows.
    static QMessageBox* shownBox() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(top); shown != nullptr && shown->isVisible()) {
                return shown;
            }
        }
        return nullptr;
    }

    // Why the box says the first refused signal cannot be shown: its text after that signal's sentence.
    static std::string reasonIn(const QMessageBox& box, const std::string& signal) {
        const std::string text = box.text().toStdString();
        const std::string lead = "The signal \"" + signal + "\" cannot be shown. ";
        EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
        return text.rfind(lead, 0) == 0 ? text.substr(lead.size()) : text;
    }

    // Closes the box as the user does, with its OK button.
    static void closeBox(QMessageBox* box) {
        QPointer<QMessageBox> shown = box;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); }, 30000));
    }

    // Kept for a look at what the user was shown when OSTREL_LOG_SHOTS names a folder.
    static void keep(QWidget* widget, const std::string& name) {
        if (const char* folder = std::getenv("OSTREL_LOG_SHOTS")) {
            widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }
};

} // namespace

TEST_F(DamagedLogOnScreenTest, ALogWithACutHeaderShowsWhyItWasNotOpenedInItsTab) {
    navigation.navigateToPath({"projects", "demo", "log", "cutheader"});
    // Before, the log opened as sound, with a nameless lane.
    ASSERT_TRUE(runUntil([&] { return shownLabel("refusal") != nullptr || logTabReady(); }));
    keep(area(), "cutheader");
    QLabel* reason = shownLabel("refusal");
    ASSERT_NE(reason, nullptr) << "the damaged log opened as sound";
    EXPECT_EQ(reason->text().toStdString(), "The file was not read: its header declares 4 signals but names only 3");
    EXPECT_TRUE(accessories.messages.empty());
}

TEST_F(DamagedLogOnScreenTest, ALargeDamagedLogReadInTheBackgroundTellsWhyInAMessageAndItsTab) {
    navigation.navigateToPath({"projects", "demo", "log", "huge"});
    QPointer<QMessageBox> box;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(top); shown != nullptr && shown->isVisible()) {
                box = shown;
            }
        }
        return !box.isNull() || logTabReady();
    }));
    keep(area(), "huge-tab");
    ASSERT_FALSE(box.isNull()) << "the damaged log opened as sound";
    keep(box, "huge-message");
    const std::string reason = "its header declares 2 signals but names more: \"c\" follows the last of them";
    EXPECT_EQ(box->text().toStdString(),
              "Cannot open \"huge\" of the project \"demo\": its file is damaged or is not a log file (" + reason +
                  ").");
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 30000));
    // The tab the user comes back to says it too.
    QLabel* inTab = shownLabel("refusal");
    ASSERT_NE(inTab, nullptr);
    EXPECT_EQ(inTab->text().toStdString(), "The file was not read: " + reason);
}

TEST_F(DamagedLogOnScreenTest, ALogCutAtItsEndShowsItsWavesUnderANote) {
    navigation.navigateToPath({"projects", "demo", "log", "cut"});
    ASSERT_TRUE(runUntil([&] { return logTabReady(); }));
    keep(area(), "cut");
    QLabel* note = shownLabel("cutNote");
    ASSERT_NE(note, nullptr) << "nothing says the log was cut";
    EXPECT_EQ(note->text().toStdString(),
              "This log was cut short: its file ends part-way through record 201. It shows "
              "the 200 whole records before it and the first of the 3 values of record 201.");
    // Above the waves, which show every signal.
    auto* waves = static_cast<QWidget*>(factories.logTab->viewer->getShowable());
    EXPECT_TRUE(waves->isVisible());
    EXPECT_LE(note->mapTo(area(), QPoint(0, note->height())).y(), waves->mapTo(area(), QPoint(0, 0)).y());
    EXPECT_EQ(factories.logTab->viewer->waveLanes.size(), 3u);
}

// One message for the log, in the words its page keeps: every signal refused is named in both, as each having the
// reason.
TEST_F(DamagedLogOnScreenTest, ALogNoWaveOfWhichCanBeMadeKeepsTheReasonOnItsPageOnceTheMessageIsClosed) {
    navigation.navigateToPath({"projects", "demo", "log", "unordered"});
    QPointer<QMessageBox> box;
    ASSERT_TRUE(runUntil([&] {
        box = shownBox();
        return !box.isNull();
    }));
    keep(box, "unordered-message");
    const std::string told = box->text().toStdString();
    closeBox(box);
    // The page the user comes back to says why, not a blank viewer.
    const bool said = runUntil([&] { return shownLabel("refusal") != nullptr; });
    keep(area(), "unordered-tab");
    ASSERT_TRUE(said) << "the page does not say why";
    const std::string page = shownLabel("refusal")->text().toStdString();
    EXPECT_EQ(page.rfind("The signals \"a\", \"b\" and \"c\" cannot be shown, each for the same reason: its sample "
                         "times do not increase: sample 50 ",
                         0),
              0u)
        << page;
    EXPECT_EQ(told, page);
    EXPECT_EQ(shownBox(), nullptr) << "a second message: " << shownBox()->text().toStdString();
    EXPECT_EQ(accessories.messages.size(), 1u);
    EXPECT_FALSE(static_cast<QWidget*>(factories.logTab->viewer->getShowable())->isVisible());
    EXPECT_TRUE(logTabReady());
}

TEST_F(DamagedLogOnScreenTest, ALogOneWaveOfWhichCannotBeMadeNamesItAboveTheOthers) {
    navigation.navigateToPath({"projects", "demo", "log", "cutlate"});
    QPointer<QMessageBox> box;
    ASSERT_TRUE(runUntil([&] {
        box = shownBox();
        return !box.isNull();
    }));
    const std::string reason = reasonIn(*box, "a");
    closeBox(box);
    ASSERT_TRUE(runUntil([&] { return logTabReady(); }));
    keep(area(), "cutlate-tab");
    QLabel* note = shownLabel("refusalNote");
    ASSERT_NE(note, nullptr) << "nothing on the page says why a is missing";
    EXPECT_EQ(note->text().toStdString(), "The signal \"a\" cannot be shown. " + reason);
    // Above the waves of the others, under the note that the log was cut.
    auto* waves = static_cast<QWidget*>(factories.logTab->viewer->getShowable());
    EXPECT_TRUE(waves->isVisible());
    EXPECT_LE(note->mapTo(area(), QPoint(0, note->height())).y(), waves->mapTo(area(), QPoint(0, 0)).y());
    ASSERT_NE(shownLabel("cutNote"), nullptr);
    EXPECT_LE(shownLabel("cutNote")->mapTo(area(), QPoint(0, 0)).y(), note->mapTo(area(), QPoint(0, 0)).y());
    EXPECT_EQ(factories.logTab->viewer->waveLanes.size(), 2u);
}

// A log made in memory, not cut, whose second signal has times that do not increase: the first shows, and a line
// above it says why the second does not.
TEST(LogTabRefusals, ASignalThatCannotBeShownIsNamedAboveTheWavesOfAWholeLog) {
    auto log = std::make_shared<Log>();
    std::vector<double> times, values;
    for (int i = 0; i < 100; ++i) {
        times.push_back(1e-3 * i);
        values.push_back(std::sin(0.1 * i));
    }
    log->signals.push_back({"speed", "rpm", LogColumn(times), LogColumn(values)});
    times[60] = times[59];
    log->signals.push_back({"torque", "Nm", LogColumn(times), LogColumn(values)});
    log->updateTiming();

    ostrel_test::ScriptedAccessoryBuilder builder;
    QtLogTab tab(nullptr, &ostrel_test::lightTheme(), std::make_unique<ResourceDTO>(log), &builder);
    auto* page = static_cast<QWidget*>(tab.getShowable());
    page->resize(900, 500);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    tab.loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.isReady(); }, 30000));

    ASSERT_EQ(builder.messages.size(), 1u);
    const std::string lead = "The signal \"torque\" cannot be shown. ";
    ASSERT_EQ(builder.messages[0].text.rfind(lead, 0), 0u) << builder.messages[0].text;
    ASSERT_FALSE(tab.refusalNote.isNull());
    EXPECT_TRUE(tab.refusalNote->isVisible());
    EXPECT_EQ(tab.refusalNote->text().toStdString(), builder.messages[0].text);
    auto* waves = static_cast<QWidget*>(tab.viewer->getShowable());
    EXPECT_TRUE(waves->isVisible());
    EXPECT_LE(tab.refusalNote->mapTo(page, QPoint(0, tab.refusalNote->height())).y(),
              waves->mapTo(page, QPoint(0, 0)).y());
    ASSERT_EQ(tab.viewer->waveLanes.size(), 1u);
}
