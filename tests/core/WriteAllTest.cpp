#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "core/WriteAll.h"
#include "support/TempDir.h"

namespace {

std::atomic<int> interruptions{0};

void countInterruption(int) {
    interruptions.fetch_add(1, std::memory_order_relaxed);
}

// Bytes that tell a lost or repeated stretch from the right one.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    }
    return bytes;
}

struct Received {
    int error = -1;
    std::string bytes;
};

// Runs the write into a pipe that a reader empties as it goes, while signals keep landing on the writing thread: the
// pipe takes a large write in parts, and a signal that lands while the writer waits for room interrupts the call
// before it took anything (EINTR; the handler is installed without SA_RESTART).
Received throughAnInterruptedPipe(const std::function<int(int fd)>& write) {
    struct sigaction counting {};
    counting.sa_handler = countInterruption;
    sigemptyset(&counting.sa_mask);
    struct sigaction saved {};
    sigaction(SIGUSR1, &counting, &saved);

    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    Received received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return;
            }
            received.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    });
    std::atomic<bool> done{false};
    const pthread_t writer = ::pthread_self();
    std::thread interrupter([&] {
        while (!done.load()) {
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::yield();
        }
    });
    received.error = write(ends[1]);
    done.store(true);
    interrupter.join();
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    sigaction(SIGUSR1, &saved, nullptr);
    return received;
}

} // namespace

// Every byte arrives once and in order, whichever loop writes it: the whole of a buffer, or a file copied to its end.
TEST(WriteAll, EveryByteArrivesThroughPartialWritesAndInterruptedCalls) {
    const std::string bytes = patterned(8 * 1024 * 1024 + 17);
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "source.bin", bytes);

    interruptions = 0;
    const Received written = throughAnInterruptedPipe([&](int fd) { return writeAll(fd, bytes); });
    EXPECT_EQ(written.error, 0) << std::strerror(written.error);
    EXPECT_EQ(written.bytes.size(), bytes.size());
    EXPECT_TRUE(written.bytes == bytes) << "the bytes arrived out of order";

    const Received copied = throughAnInterruptedPipe([&](int fd) {
        const int source = ::open((dir / "source.bin").c_str(), O_RDONLY | O_CLOEXEC);
        const int error = copyAll(source, fd);
        ::close(source);
        return error;
    });
    EXPECT_EQ(copied.error, 0) << std::strerror(copied.error);
    EXPECT_EQ(copied.bytes.size(), bytes.size());
    EXPECT_TRUE(copied.bytes == bytes) << "the bytes arrived out of order";
    EXPECT_GT(interruptions.load(), 0) << "no signal landed: nothing was interrupted";
}

// A failure is the system's errno value, given at once: a pipe whose reader has gone, a descriptor that is closed.
TEST(WriteAll, AFailureGivesTheSystemsReason) {
    const auto savedPipeSignal = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    EXPECT_EQ(writeAll(ends[1], std::string("no one reads this")), EPIPE);
    ::close(ends[1]);
    std::signal(SIGPIPE, savedPipeSignal);

    EXPECT_EQ(writeAll(ends[1], std::string("closed")), EBADF);
    EXPECT_EQ(copyAll(ends[0], STDERR_FILENO), EBADF);
    // Nothing to write is written at once.
    EXPECT_EQ(writeAll(ends[1], std::string()), 0);
}
