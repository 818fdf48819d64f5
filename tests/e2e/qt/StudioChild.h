#pragma once

// The studio run in a child process of the test, so that a test can time the program's own end: the child is this test
// program again, running the one test alone, told what to work on through its environment, and talking with the test a
// line at a time (the child's standard output to the test, the test's words on the child's standard input).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace studio_test {

// The child's word to the test, a line on its standard output.
inline void say(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
}

// The test's word to the child, a line on its standard input; false at its end.
inline bool hear(const std::string& expected) {
    std::string line;
    return std::getline(std::cin, line) && line == expected;
}

class StudioChild {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the child with these variables added to the test's own environment.
    explicit StudioChild(const std::vector<std::string>& variables) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        char* argv[] = {self.data(), filter.data(), nullptr};
        std::vector<std::string> added = variables;
        std::vector<char*> environment;
        for (std::string& variable : added) {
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
    ~StudioChild() {
        if (spawned_ && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(input_);
        ::close(output_);
    }
    StudioChild(const StudioChild&) = delete;
    StudioChild& operator=(const StudioChild&) = delete;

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
        std::optional<int> status;
        pollFor(
            [&] {
                int code = 0;
                if (::waitpid(pid_, &code, WNOHANG) != pid_) {
                    return false;
                }
                ended_ = true;
                status = WIFEXITED(code) ? WEXITSTATUS(code) : 128 + WTERMSIG(code);
                return true;
            },
            bound);
        return status;
    }
    // Waits up to `bound` for the child to end of itself; true once it has. A child whose main thread has exited has
    // ended, though the kernel may still hold its process: a thread of it waiting in a request that a held disk took
    // before it stopped answering is let go only once the disk answers, as on a share that stops answering, where no
    // program can end sooner. Its exit status comes from endWithin once the disk answers again.
    bool exitedWithin(std::chrono::milliseconds bound) {
        // Not reaped here: endWithin does that.
        return pollFor([this] { return mainThreadExited(); }, bound);
    }
    const std::string& said() const { return said_; }

private:
    // Looks for `done` every few milliseconds for up to `bound`, keeping what the child says meanwhile.
    template <class Done> bool pollFor(Done done, std::chrono::milliseconds bound) {
        constexpr std::chrono::milliseconds step{5};
        const auto until = Clock::now() + bound;
        while (!done()) {
            const auto next = Clock::now() + step;
            if (next > until) {
                return false;
            }
            waitFor("", step);
            // Once the child's output has closed, waitFor answers at once.
            std::this_thread::sleep_until(next);
        }
        return true;
    }
    // Whether the child's main thread shows as exited ("Z"): so it does once the whole child has ended, and while
    // other threads of it still end.
    bool mainThreadExited() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ...": the name may hold spaces and parentheses.
        const std::size_t nameEnd = line.rfind(')');
        return nameEnd != std::string::npos && line.compare(nameEnd + 1, 3, " Z ") == 0;
    }

    pid_t pid_ = -1;
    bool spawned_ = false;
    bool ended_ = false;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::string said_;
};

} // namespace studio_test
