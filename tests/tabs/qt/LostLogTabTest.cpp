// A log shown in its tab, read in place from its file, whose file another program then changes while the studio cannot
// keep a copy of it: the tab stops showing the log and says why on its page, with a button that opens it again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LeasedMapping.h"
#include "core/ReadableFile.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/TempDir.h"
#include "tabs/qt/log/QtLogTab.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using Segments = std::vector<std::string>;

// Records what the tab asks of its controller.
class ReopenRecorder : public ResourceTabControllerBase {
public:
    explicit ReopenRecorder(std::vector<Segments>& reopened) : reopened(reopened) {}
    void setTab(ResourceTab*) override {}
    bool saveResource(Segments, std::shared_ptr<Resource>) override { return true; }
    std::shared_ptr<const ProjectSpec> getProjectSpec(Segments) override { return std::make_shared<ProjectSpec>(); }
    void browseToResource(Segments) override {}
    void reopenResource(Segments path) override { reopened.push_back(std::move(path)); }

    std::vector<Segments>& reopened;
};

std::string logBytes(std::size_t records) {
    std::vector<char> bytes = ostrel::oslog::encodeHeader({"a", "b"});
    for (std::size_t r = 0; r < records; ++r) {
        const double x = static_cast<double>(r);
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, {std::sin(0.01 * x), std::cos(0.02 * x)});
    }
    return std::string(bytes.begin(), bytes.end());
}

// The copy is given no time, so that the change cannot be kept; whatever the window's thread is set to be.
class LostLogTabTest : public testing::TestWithParam<bool> {
protected:
    LostLogTabTest() {
        LeasedMapping::setCopyPatience(std::chrono::milliseconds(0));
        if (GetParam()) {
            LeasedMapping::setReaderThread([](std::function<void()> task) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
            });
        }
    }
    ~LostLogTabTest() override {
        LeasedMapping::setReaderThread(nullptr);
        LeasedMapping::setCopyPatience(std::chrono::milliseconds(400));
    }
};

TEST_P(LostLogTabTest, ALogWhoseFileChangedSaysSoOnItsPageAndOpensAgainOnAClick) {
    ostrel_test::TempDir dir;
    std::filesystem::create_directories(dir / "demo" / "log");
    const std::filesystem::path file = dir / "demo" / "log" / "run.oslog";
    ostrel_test::writeFile(file, logBytes(200000));
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
    const std::string refusal = answer.reason();
    std::unique_ptr<Resource> read = answer.take();
    std::shared_ptr<Log> log(dynamic_cast<Log*>(read.release()));
    ASSERT_NE(log, nullptr) << refusal;
    ASSERT_TRUE(log->mappedFile) << "the log was read into memory: nothing here tests its mapping";
    log->path = ResourcePath({"projects", "demo", "log", "run"}, dir.str(), "oslog");

    std::vector<Segments> reopened;
    ostrel_test::ScriptedAccessoryBuilder builder;
    auto dto = std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(log));
    QtLogTab tab(std::make_unique<ReopenRecorder>(reopened), &ostrel_test::lightTheme(), std::move(dto), &builder);
    auto* widget = static_cast<QWidget*>(tab.getShowable());
    widget->resize(900, 500);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.isReady(); }, 30000));
    ASSERT_TRUE(tab.viewerPage->isVisible());

    // Another program empties the file: it waits until the studio has let go.
    std::thread emptying([&] { EXPECT_EQ(::truncate(file.c_str(), 0), 0); });
    const bool told = QTest::qWaitFor([&] { return tab.lostPage && tab.lostPage->isVisible(); }, 30000);
    emptying.join();
    ASSERT_TRUE(told) << "the tab does not say that its log is gone";
    EXPECT_FALSE(tab.viewerPage->isVisible());
    const std::string text = tab.lostNote->text().toStdString();
    EXPECT_NE(text.find("Another program changed its file, " + file.string() + ", after the log was opened"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("could not be made within 0 s"), std::string::npos) << text;
    EXPECT_NE(text.find("Open the log again"), std::string::npos) << text;
    widget->grab().save(QString::fromStdString(dir.str() + "/lost.png"));

    auto* reopen = tab.lostPage->findChild<QWidget*>("reopen");
    ASSERT_NE(reopen, nullptr);
    ASSERT_TRUE(reopen->isVisible());
    QTest::mouseClick(reopen, Qt::LeftButton, Qt::NoModifier, reopen->rect().center());
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front(), (Segments{"projects", "demo", "log", "run"}));
}

INSTANTIATE_TEST_SUITE_P(ByTheWindowsThreadAndWithoutIt, LostLogTabTest, testing::Bool());

} // namespace
