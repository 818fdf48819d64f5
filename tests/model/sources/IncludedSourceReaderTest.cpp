#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/SystemErrorText.h"
#include "core/files/PathText.h"
#include "model/sources/IncludedSourceReader.h"
#include "support/TempDir.h"

namespace {

std::string reasonOf(std::errc error) {
    return ostrel::system_error_text::reasonOf(std::make_error_code(error));
}

// A project with a block source in src/ and the files it includes.
class IncludedSourceReaderTest : public testing::Test {
protected:
    IncludedSourceReaderTest() {
        ostrel_test::writeFile(project / "src/top.v", "`include \"cfg.vh\"\nmodule top(input a);\n");
        ostrel_test::writeFile(project / "src/cfg.vh", "`define WIDE\n");
        ostrel_test::writeFile(project / "src/inc/a.vh", "`include \"b.vh\"\n");
        ostrel_test::writeFile(project / "src/inc/b.vh", "`define B\n");
        ostrel_test::writeFile(project / "shared.vh", "`define SHARED\n");
        ostrel_test::writeFile(elsewhere / "secret.vh", "`define SECRET\n");
    }

    ostrel::IncludedFile include(const std::string& name, const std::string& from = "") const {
        return ostrel::includesBeside((project / "src/top.v").string(), project.str())(name, from);
    }

    ostrel_test::TempDir project;
    ostrel_test::TempDir elsewhere;
};

} // namespace

TEST_F(IncludedSourceReaderTest, ReadsTheFileBesideTheOneThatIncludesIt) {
    const ostrel::IncludedFile cfg = include("cfg.vh");
    EXPECT_EQ(cfg.text, "`define WIDE\n");
    EXPECT_EQ(cfg.path, ostrel::path_text::resolvedPath((project / "src/cfg.vh").string()));
    const ostrel::IncludedFile a = include("inc/a.vh");
    ASSERT_TRUE(a.text);
    // What inc/a.vh includes lies beside it.
    EXPECT_EQ(include("b.vh", a.path).text, "`define B\n");
    EXPECT_EQ(include("../shared.vh").text, "`define SHARED\n");
    // A link that stays inside the project is followed.
    ASSERT_EQ(::symlink((project / "src/cfg.vh").c_str(), (project / "src/alias.vh").c_str()), 0);
    EXPECT_EQ(include("alias.vh").text, "`define WIDE\n");
}

TEST_F(IncludedSourceReaderTest, RefusesWhatLiesOutsideTheProjectOrIsNoSmallPlainFile) {
    ASSERT_EQ(::symlink((elsewhere / "secret.vh").c_str(), (project / "src/out.vh").c_str()), 0);
    ASSERT_EQ(::symlink("loop.vh", (project / "src/loop.vh").c_str()), 0);
    ASSERT_EQ(::mkfifo((project / "src/pipe.vh").c_str(), 0600), 0);
    std::filesystem::create_directories(project / "src/folder.vh");
    {
        std::ofstream big(project / "src/big.vh", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(ostrel::kMaxIncludedFileBytes));
        big.put('x'); // one byte over the limit, sparse
    }
    struct Case {
        std::string name;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {(elsewhere / "secret.vh").string(), "it lies outside the project folder"},
        {"../../" + elsewhere.path().filename().string() + "/secret.vh", "it lies outside the project folder"},
        {"out.vh", "it lies outside the project folder"},
        {"pipe.vh", "it is not a plain file"},
        {"folder.vh", "it is not a plain file"},
        {"big.vh", "it is larger than 4 MB"},
        {"missing.vh", "there is no such file beside the source"},
        // What keeps the system from telling what a path names is said with the system's reason.
        {"loop.vh", "its status cannot be read: " + reasonOf(std::errc::too_many_symbolic_link_levels)},
        {std::string(300, 'n') + ".vh", "its status cannot be read: " + reasonOf(std::errc::filename_too_long)},
        {"", "it names no file"},
    };
    for (const Case& c : cases) {
        // Run apart, so that a reader that waits on the pipe fails the test instead of hanging it: after 30 s the
        // pipe gets a writer, which lets such a reader go on.
        std::future<ostrel::IncludedFile> reading = std::async(std::launch::async, [&] { return include(c.name); });
        const bool returned = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        while (reading.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int writer = ::open((project / "src/pipe.vh").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        const ostrel::IncludedFile file = reading.get();
        EXPECT_TRUE(returned) << c.name;
        EXPECT_FALSE(file.text) << c.name;
        EXPECT_EQ(file.problem, c.problem) << c.name;
    }
}
