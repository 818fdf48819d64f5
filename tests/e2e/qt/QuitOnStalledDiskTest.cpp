// The studio quits while the levels of a log it showed are still read from a disk that stalls: the tab's close and the
// program's end wait for no read of that disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "StudioRun.h"
#include "app/NavigationService.h"
#include "core/system/FinishingThreads.h"
#include "model/resources/Log.h"
#include "support/LoopDisk.h"
#include "support/MappedMemory.h"
#include "support/SineLogBytes.h"
#include "support/StudioSettings.h"
#include "support/TempDir.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace studio_test;
using Clock = std::chrono::steady_clock;

// Where the child finds the projects and its settings (the test main gives every test program a settings folder of
// its own).
constexpr const char* kChildFolder = "OSTREL_QUIT_TEST_PROJECTS";
constexpr const char* kChildSettings = "OSTREL_QUIT_TEST_SETTINGS";
const std::vector<std::string> kRunPath{"projects", "road", "log", "run"};

// The child's word to the test, a line on its standard output.
void say(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
}

// The test's word to the child, a line on its standard input; false at its end.
bool hear(const std::string& expected) {
    std::string line;
    return std::getline(std::cin, line) && line == expected;
}

// Whether a thread of this process waits for a read of a disk (its state "D").
bool aThreadWaitsForTheDisk() {
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t name = text.rfind(')');
        if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'D') {
            return true;
        }
    }
    return false;
}

// In the child: the studio opens the log "run" from the explorer; its pages are taken back as its levels begin, and the
// test stalls the disk; once the build waits for it, the user removes the project and closes the window; the program
// ends as its main ends it.
[[noreturn]] void runChild(const fs::path& road) {
    const int code = runStudioDriven([&](Builder& builder, QtUIBuilder& toolkit) {
        const auto logTab = [&] {
            return dynamic_cast<QtLogTab*>(builder.getNavigationService().getTabCache().get(kRunPath).get());
        };
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QLabel* row = showRow(explorer, {"root", "projects", "road", "log", "run"});
        ASSERT_NE(row, nullptr) << "the log's row did not show";
        click(row);
        // The tab is there as soon as its build has begun: the log's pages are taken back at once.
        const auto until = Clock::now() + std::chrono::milliseconds(kDrivingTimeoutMs);
        while (logTab() == nullptr && Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        ASSERT_NE(logTab(), nullptr) << "the log's tab did not open";
        QtLogTab& tab = *logTab();
        auto* log = dynamic_cast<Log*>(tab.resource->resource.get());
        ASSERT_TRUE(log != nullptr && log->mappedFile) << "the log was not read in place: nothing here tests it";
        const std::shared_ptr<const LeasedMapping> file = log->mappedFile;
        ostrel_test::takeBackPages(file->data(), file->size(), road / "log" / "run.oslog", 0);
        say("taken");
        ASSERT_TRUE(hear("stalled")) << "the test did not stall the disk";
        ASSERT_FALSE(tab.isReady()) << "the levels were built before the pages were taken back: nothing here tests it";
        // The build waits for the disk: no page comes in for a second, and a thread of it waits in a read.
        const auto resident = [&] { return ostrel_test::residentBytes(file->data(), file->size()); };
        std::int64_t last = resident();
        auto since = Clock::now();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (const std::int64_t now = resident(); now != last) {
                    last = now;
                    since = Clock::now();
                }
                return Clock::now() - since > std::chrono::seconds(1) && aThreadWaitsForTheDisk();
            },
            kDrivingTimeoutMs))
            << "the build does not wait for the disk";
        ASSERT_FALSE(tab.isReady()) << "the levels were built from a disk that stalls";
        std::weak_ptr<TabBase> closing = builder.getNavigationService().getTabCache().get(kRunPath);
        say("closing");
        chooseFromRowMenu(explorer, {"root", "projects", "road"}, "Remove");
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.expired(); }, kDrivingTimeoutMs)) << "the tab did not go";
        say("quitting");
    });
    endStudio(testing::Test::HasFailure() ? 1 : code);
}

// The child: this test program again, running this test alone with the projects' folder named.
class Child {
public:
    Child(const fs::path& projects, const fs::path& configHome) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        char* argv[] = {self.data(), filter.data(), nullptr};
        std::vector<std::string> variables{std::string(kChildFolder) + "=" + projects.string(),
                                           std::string(kChildSettings) + "=" + configHome.string()};
        std::vector<char*> environment;
        for (std::string& variable : variables) {
            environment.push_back(variable.data());
        }
        // Not the runner's marker of a program that ends early, nor its report: the child ends as the studio does.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (text.rfind("TEST_PREMATURE_EXIT_FILE=", 0) != 0 && text.rfind("GTEST_OUTPUT=", 0) != 0) {
                environment.push_back(*variable);
            }
        }
        environment.push_back(nullptr);
        spawned_ = ::posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environment.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~Child() {
        if (spawned_ && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(input_);
        ::close(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool spawned() const { return spawned_; }
    // Waits for the line `word` from the child, keeping every line; false at its end or after `bound`.
    bool waitFor(const std::string& word, std::chrono::milliseconds bound) {
        const auto until = Clock::now() + bound;
        for (;;) {
            for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                said_ += line + "\n";
                if (line == word) {
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd watched{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                return false;
            }
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    void tell(const std::string& word) {
        const std::string line = word + "\n";
        [[maybe_unused]] const ssize_t written = ::write(input_, line.data(), line.size());
    }
    // The child's exit status once it has ended within `bound`.
    std::optional<int> endWithin(std::chrono::milliseconds bound) {
        const auto until = Clock::now() + bound;
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            waitFor("", std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    const std::string& said() const { return said_; }

private:
    pid_t pid_ = -1;
    bool spawned_ = false;
    bool ended_ = false;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::string said_;
};

// The log of 8 signals is opened in the studio and its pages are taken back as its levels begin: the build reads them
// again from a disk that stalls (a page's read waits an hour). The user removes the project and closes the window: the
// program ends within seconds, the build's workers still waiting for the disk. Before, the close waited until the
// worker's next look at the stop, tens of reads away, and the end for every thread still reading.
TEST(QuitOnStalledDisk, TheStudioEndsWithinSecondsWhileItsLogsLevelsWaitForTheDisk) {
    if (const char* projects = std::getenv(kChildFolder)) {
        setenv("XDG_CONFIG_HOME", std::getenv(kChildSettings), 1);
        runChild(fs::path(projects) / "road");
    }
    ostrel_test::LoopDisk disk{std::uint64_t{256} << 20};
    if (!disk.whyNot().empty()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path road = disk.folder() / "road";
    ostrel_test::writeFile(road / "circuit" / "circuit.yml", "is_main: true\nwidgets:\n  []\n");
    // Some 100 MB: on its workers, a second or so of the build's work with every page in memory.
    ostrel_test::writeFile(road / "log" / "run.oslog", ostrel_test::sineLogBytes(8, 1500000));
    ostrel_test::dropCachedPages(road / "log" / "run.oslog");
    ostrel_test::TempDir configHome;
    ostrel_test::writeFile(ostrel_test::studioSettingsFile(configHome.path()), ostrel_test::studioSettings({road}));
    // The test's own process is held, and so the child it starts: it reads nothing of the disk itself.
    std::string whyNot;
    if (!disk.slowReads(0, whyNot)) {
        GTEST_SKIP() << whyNot;
    }

    Child child(disk.folder(), configHome.path());
    ASSERT_TRUE(child.spawned());
    const std::chrono::milliseconds bound(120000);
    ASSERT_TRUE(child.waitFor("taken", bound)) << child.said();
    ASSERT_TRUE(disk.stallReads(true, whyNot)) << whyNot;
    child.tell("stalled");
    ASSERT_TRUE(child.waitFor("closing", bound)) << child.said();
    const auto closing = Clock::now();
    const bool quit = child.waitFor("quitting", std::chrono::milliseconds(30000));
    const auto quitting = Clock::now();
    const std::optional<int> status = child.endWithin(std::chrono::milliseconds(30000));
    const auto ended = Clock::now();
    // What the workers still wait for goes as fast as the disk goes, whatever came of the above.
    disk.stallReads(false, whyNot);
    disk.slowReads(0, whyNot);
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    ASSERT_TRUE(quit) << "the tab's close waited for the disk: " << child.said();
    ASSERT_TRUE(status.has_value()) << "the studio did not end within 30 s of its quit: " << child.said();
    EXPECT_EQ(*status, 0) << child.said();
    // Half a second for the threads still reading, and the window's own close: about a second here.
    EXPECT_LT(ms(ended - closing), 5000) << "from the close of the tab to the end of the program";
    std::cout << "the close took " << ms(quitting - closing) << " ms, the quit after it " << ms(ended - quitting)
              << " ms" << std::endl;
}

} // namespace
