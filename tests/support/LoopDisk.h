#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel_test {

class LimitedGroup;

// A disk of the test's own that can be made to fail as a pulled-out USB disk does: an ext4 file system made on an image
// file in a fresh temporary folder, mounted from a loop device in that folder. Once `cut`, the image is empty and
// every read of the device fails (the system's "Input/output error"); what the page cache holds of its files is still
// read from there, until it is dropped.
//
// It takes root and a loop device; where either cannot be had, `whyNot` says why (the test skips with it). Each disk
// has its own folder and the system picks a free loop device, so that tests running beside each other never meet.
// It is unmounted, its device let go and its folder removed when it goes, and also when the test's process ends
// without that (a crash): a small shell process started with it, waiting on a pipe from the test, does it then.
class LoopDisk {
public:
    explicit LoopDisk(std::uint64_t bytes);
    // Made with these options of mkfs.ext4 besides (e.g. "-I", "128": inodes too small for times finer than a second).
    LoopDisk(std::uint64_t bytes, const std::vector<std::string>& makeOptions);
    ~LoopDisk();
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    // Empty once the disk is mounted.
    const std::string& whyNot() const { return whyNot_; }
    // Where its file system is mounted.
    const std::filesystem::path& folder() const { return mounted_; }
    // The loop device's numbers, "major:minor", as the control groups name a disk.
    const std::string& deviceNumbers() const { return numbers_; }
    // Every read of the device fails from now on.
    void cut();
    // Holds this process's reads from the disk to `perSecond` a second (0: as fast as it goes), through a control group
    // of its own that the whole process moves into (the block I/O controller's); the process moves back when the disk
    // goes. False, with why, where reads cannot be held here.
    bool slowReads(unsigned perSecond, std::string& whyNot);

private:
    std::filesystem::path root_;
    std::filesystem::path image_;
    std::filesystem::path mounted_;
    std::string numbers_;
    std::string whyNot_;
    // The control group holding the process's reads.
    std::unique_ptr<LimitedGroup> slowGroup_;
    bool mountedNow_ = false;
    pid_t keeper_ = -1;
    int keeperInput_ = -1;
};

// Drops what the page cache holds of a file (written out first): its next reads come from its disk.
void dropCachedPages(const std::filesystem::path& file);

} // namespace ostrel_test
