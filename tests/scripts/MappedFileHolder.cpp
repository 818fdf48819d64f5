// A process that shows a file as the studio shows a log: it maps the file (LeasedMapping) and reads it, while the
// test, another process, changes the file, limits this one's memory or processor, and then asks it to read again.
//
//   mapped_file_holder FILE [--address-room BYTES] [--patience-ms N] [--unread-after 1] [--other-descriptor 1]
//                           [--child-descriptor 1] [--drop-pages 1] [--bus-error-elsewhere 1]
//   mapped_file_holder FILE --read-log 1
//
// It prints "mapped <sum>" (the sum of the file's words) once the file is mapped, or "unmapped" where it is not and
// ends. `--other-descriptor` keeps a second descriptor of the same open file for as long as it runs, as the studio's
// reader keeps its own; `--child-descriptor` has a child process inherit one and keep it (the child ends with it).
// `--address-room` limits its address space to what it uses plus BYTES before that. It waits for a line on its input,
// then for the mapping to be let go (at most a minute) and prints "<state> <sum> <reason>": Mapped, Kept or Lost, the
// sum read now (0 with `--unread-after`, where reading would cost a sanitizer's shadow memory the test's memory limit
// must not count) and why the bytes were lost. A process ended by a signal (a bus error, the memory limit's killer)
// prints nothing more: the test sees the signal. The studio's log lines go to the standard error.
//
// With `--drop-pages` it drops the mapping's pages from memory once told to read, as the system reclaims them, and
// reads at once: the read brings them in again from the file's disk, which the test may have made fail. With
// `--bus-error-elsewhere`, once it has printed its state it reads a page of a file of its own that it mapped and cut,
// unguarded, and ends by that bus error as any process does.
//
// With `--read-log` it reads FILE as the studio reads a log (StudioLogParser), after a line on its input: it prints
// "reading" once the read has brought in its first pages, and at the end "log <signals>" or "refused <reason>".
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <signal.h>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"

namespace {

// The sum of the file's 8-byte words, its last bytes as a word of their own: read a word at a time, so that a
// sanitizer's checks of every read cost little.
std::uint64_t sumOf(const LeasedMapping& mapping) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= mapping.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, mapping.data() + i, sizeof word);
        sum += word;
    }
    std::uint64_t last = 0;
    std::memcpy(&last, mapping.data() + i, mapping.size() - i);
    return sum + last;
}

std::uint64_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
        }
    }
    return 0;
}

const char* stateName(LeasedMapping::State state) {
    switch (state) {
    case LeasedMapping::State::Mapped:
        return "Mapped";
    case LeasedMapping::State::Kept:
        return "Kept";
    case LeasedMapping::State::Lost:
        return "Lost";
    }
    return "?";
}

// Drops the mapping's pages from memory, as the system does when it needs the room: the next read of them reads the
// file's disk.
void dropPages(const LeasedMapping& mapping, int fd) {
    ::madvise(const_cast<unsigned char*>(mapping.data()), mapping.size(), MADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// A read of a page of a file of the holder's own, mapped and then cut, without any guard: a bus error.
void readACutFile() {
    char name[] = "/tmp/ostrel-holder-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        return;
    }
    ::unlink(name);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (::ftruncate(fd, static_cast<off_t>(page)) != 0) {
        return;
    }
    void* base = ::mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED || ::ftruncate(fd, 0) != 0) {
        return;
    }
    volatile unsigned char byte = *static_cast<const unsigned char*>(base);
    std::cout << "read " << static_cast<int>(byte) << std::endl;
}

// Reads the file as a log, telling the test when the read is under way.
int readLog(const char* path) {
    std::string line;
    std::getline(std::cin, line);
    LoadProgress progress;
    std::atomic<bool> over{false};
    std::thread telling([&] {
        while (!over.load() && progress.fraction() <= 0.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!over.load()) {
            std::cout << "reading" << std::endl;
        }
    });
    DocumentRead read = StudioLogParser().readOpened(ReadableFile(path), &progress);
    over.store(true);
    telling.join();
    const std::unique_ptr<Resource> document = read.take();
    if (const auto* log = dynamic_cast<const Log*>(document.get())) {
        std::cout << "log " << log->signals.size() << std::endl;
    } else {
        std::cout << "refused " << read.reason() << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: mapped_file_holder FILE [--address-room BYTES] [--patience-ms N] [--unread-after 1]\n";
        return 2;
    }
    // Ends with the test that started it, however the test ends: nothing of it outlives the test's disk.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The log's lines go to the standard error, apart from what the test reads.
    ostrel::log.setOutput(&std::cerr);
    std::uint64_t addressRoom = 0;
    bool readAfter = true;
    bool otherDescriptor = false;
    bool childDescriptor = false;
    bool dropping = false;
    bool busErrorElsewhere = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--address-room") == 0) {
            addressRoom = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--unread-after") == 0) {
            readAfter = false;
        } else if (std::strcmp(argv[i], "--other-descriptor") == 0) {
            otherDescriptor = true;
        } else if (std::strcmp(argv[i], "--child-descriptor") == 0) {
            childDescriptor = true;
        } else if (std::strcmp(argv[i], "--drop-pages") == 0) {
            dropping = true;
        } else if (std::strcmp(argv[i], "--bus-error-elsewhere") == 0) {
            busErrorElsewhere = true;
        } else if (std::strcmp(argv[i], "--read-log") == 0) {
            return readLog(argv[1]);
        } else if (std::strcmp(argv[i], "--patience-ms") == 0) {
            LeasedMapping::setCopyPatience(std::chrono::milliseconds(std::strtoll(argv[i + 1], nullptr, 10)));
        }
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::cerr << argv[1] << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    // Another descriptor of the same open file, kept here or by a child, made before the lease as the reader's is.
    [[maybe_unused]] const int other = otherDescriptor ? ::dup(fd) : -1;
    if (childDescriptor) {
        const int inherited = ::dup(fd);
        const pid_t parent = ::getpid();
        if (::fork() == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(0);
            }
            for (;;) {
                ::pause(); // holding `inherited` until the holder ends
            }
        }
        ::close(inherited);
    }
    std::shared_ptr<LeasedMapping> mapping = LeasedMapping::map(fd, static_cast<std::size_t>(status.st_size));
    if (!mapping) {
        std::cout << "unmapped" << std::endl;
        return 0;
    }
    const std::uint64_t mappedSum = sumOf(*mapping);
    if (addressRoom != 0) {
        const rlimit limit{addressSpaceInUse() + addressRoom, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            std::cerr << "setrlimit: " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    // Only once the limits stand: the test changes the file as soon as it reads this.
    std::cout << "mapped " << mappedSum << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::uint64_t sumRead = 0;
    if (dropping) {
        dropPages(*mapping, fd);
        sumRead = sumOf(*mapping);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (mapping->state() == LeasedMapping::State::Mapped && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::uint64_t sum = dropping ? sumRead : readAfter ? sumOf(*mapping) : 0;
    std::cout << stateName(mapping->state()) << " " << sum << " " << mapping->lossReason() << std::endl;
    if (busErrorElsewhere) {
        readACutFile();
    }
    if (otherDescriptor || childDescriptor) {
        // The other descriptor lives on until the test is done with the file.
        std::getline(std::cin, line);
    }
    return 0;
}
