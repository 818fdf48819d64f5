#include "compile/service/BuildServiceClient.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The service program run as a child, its standard output read through a pipe.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), OSTREL_BUILD_SERVICE_EXE);
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        output = fds[0];
        if (failed != 0) {
            close(output);
            throw std::runtime_error("cannot start the service program");
        }
    }

    ~ServiceProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(output);
    }

    // Reads output until a line holds the text or the time is up; returns that line, or empty.
    std::string waitForLine(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::size_t newline;
            while ((newline = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, newline);
                buffer.erase(0, newline + 1);
                seen += line + "\n";
                if (line.find(text) != std::string::npos) {
                    return line;
                }
            }
            pollfd waiting{output, POLLIN, 0};
            if (poll(&waiting, 1, 100) > 0) {
                char chunk[512];
                ssize_t n = read(output, chunk, sizeof chunk);
                if (n <= 0) {
                    return {};
                }
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
        }
        return {};
    }

    // Exit status after a signal, or -1 when the program did not end within the limit.
    int stop(int signal) {
        kill(pid, signal);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string seen;

private:
    pid_t pid = -1;
    int output = -1;
    std::string buffer;
};

} // namespace

TEST(BuildServiceProgramTest, ServesOnAPortItPicksWithItsOwnCertificateAndStopsOnTerm) {
    ostrel_test::TempDir dir;
    ServiceProcess service({"--port", "0", "--data-dir", (dir / "data").string(), "--token", "program-token"});
    std::string listening = service.waitForLine("listening on ");
    ASSERT_FALSE(listening.empty()) << service.seen;
    std::string url = listening.substr(listening.find("https://"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "key.pem"));

    CloudClient client(url, "program-token", (dir / "data" / "certificate.pem").string());
    EXPECT_EQ(client.checkToken(), CloudClient::TokenCheck::Accepted);
    // The access log hides the token.
    std::string logged = service.waitForLine("/check_id.php");
    EXPECT_THAT(logged, testing::HasSubstr("id=***"));
    EXPECT_THAT(logged, testing::Not(testing::HasSubstr("program-token")));

    EXPECT_EQ(service.stop(SIGTERM), 0);
}

// A link at the name of the service's key or certificate is never written through: the service says which link it
// refused and exits, and the file the link leads to keeps its bytes. A link where an older service put its temporary
// file is no longer in the way: the temporary file is made new under a name of its own.
TEST(BuildServiceProgramTest, ALinkAtTheNameOfItsKeyOrCertificateIsRefusedAndNamed) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* name;   // where the link is put in the data folder
        const char* linkTo; // where it leads, below the test's outside folder
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the key is a link to a file of the user's", "key.pem", "notes.txt", true},
        {"the certificate is a link to nowhere", "certificate.pem", "made.pem", true},
        {"the key is a link to a folder", "key.pem", "folder", true},
        {"the old temporary name is a link", "key.pem.tmp", "notes.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel_test::TempDir dir;
        const fs::path outside = dir / "outside";
        ostrel_test::writeFile(outside / "notes.txt", "the user's own notes");
        fs::create_directories(outside / "folder");
        fs::create_directories(dir / "data");
        const fs::path link = dir / "data" / c.name;
        fs::create_symlink(outside / c.linkTo, link);
        const auto outsideBefore = ostrel_test::entriesBelow(outside);

        ServiceProcess service({"--port", "0", "--data-dir", (dir / "data").string(), "--token", "t"});
        if (c.refused) {
            const std::string said = service.waitForLine("ostrel-build-service: ");
            EXPECT_EQ(said, "ostrel-build-service: Cannot make the service's certificate: " + link.string() +
                                " is a link to " + (outside / c.linkTo).string() +
                                "; nothing is written through it or over it.")
                << service.seen;
            // Ended by itself with the failure's status; a service still running ends with 0 on the signal.
            EXPECT_EQ(service.stop(SIGTERM), 1);
        } else {
            EXPECT_FALSE(service.waitForLine("listening on ").empty()) << service.seen;
            EXPECT_EQ(service.stop(SIGTERM), 0);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "data" / "key.pem")));
        }
        EXPECT_EQ(ostrel_test::entriesBelow(outside), outsideBefore);
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), outside / c.linkTo);
    }
}

TEST(BuildServiceProgramTest, HelpAndUsageErrors) {
    ServiceProcess help({"--help"});
    EXPECT_FALSE(help.waitForLine("--no-answer").empty());
    EXPECT_EQ(help.wait(), 0);

    ServiceProcess wrong({"--host", "192.168.0.1", "--token", "t"});
    EXPECT_FALSE(wrong.waitForLine("loopback").empty());
    EXPECT_EQ(wrong.wait(), 2);
}
