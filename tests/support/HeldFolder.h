#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace ostrel_test {

// A folder seen through a pass-through file system in user space (bindfs) of another folder, whose daemon the test can
// hold: while it is held, every look through the folder (a status, a listing, a read) waits, as on a network share
// that has stopped answering, and goes on once it is released. What another program does to the source folder shows
// through it once released.
//
// It takes bindfs and FUSE; where either cannot be had, `whyNot` says why (the test skips with it). It is released and
// unmounted when it goes, and also when the test's process ends without that (a crash): a small shell process started
// with it, waiting on a pipe from the test, does it then.
class HeldFolder {
public:
    explicit HeldFolder(const std::filesystem::path& source);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Empty once the folder is mounted.
    const std::string& whyNot() const { return whyNot_; }
    // Where the source is seen through the daemon.
    const std::filesystem::path& folder() const { return mounted_; }
    // Every look through the folder waits from now on, until release or, at the latest, until `bound` has passed: a
    // test of a program that waits on the folder then measures the wait instead of hanging.
    void hold(std::chrono::milliseconds bound);
    void release();

private:
    void unmount();
    void endWatch();

    std::filesystem::path root_;
    std::filesystem::path mounted_;
    std::string whyNot_;
    pid_t daemon_ = -1;
    pid_t keeper_ = -1;
    int keeperInput_ = -1;
    // Releases a hold whose bound has passed.
    std::thread watch_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

} // namespace ostrel_test
