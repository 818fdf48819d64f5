/*
 * Makes a folder refuse new entries and puts it back afterwards. The constructor tries read-only
 * permissions, then the immutable flag, and lets probe() attempt a real file after each that could
 * be set, so the stored refusal is one this process met. The destructor lifts the flag before it
 * restores the mode.
 */
#include "support/RefusingFolder.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/SystemErrorText.h"

namespace ostrel_test {

namespace fs = std::filesystem;

RefusingFolder::RefusingFolder(fs::path folder)
    : folder_(std::move(folder)), savedMode_(fs::status(folder_).permissions()) {
    fs::permissions(folder_, fs::perms(0555));
    if ((refusal_ = probe()) != 0) {
        return;
    }
    // Restored before the flag is set, because an immutable folder refuses a change of mode too.
    fs::permissions(folder_, savedMode_);
    if (setImmutable(true)) {
        immutable_ = true;
        refusal_ = probe();
    }
}

RefusingFolder::~RefusingFolder() {
    if (immutable_) {
        setImmutable(false);
    }
    std::error_code ignored;
    fs::permissions(folder_, savedMode_, ignored);
}

std::string RefusingFolder::reason() const {
    return ostrel::system_error_text::reasonOf(refusal_);
}

int RefusingFolder::probe() const {
    const fs::path probe = folder_ / ".refusing-folder-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Other failures, such as a full disk, count as no refusal.
        return errno == EACCES || errno == EPERM ? errno : 0;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

bool RefusingFolder::setImmutable(bool on) const {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        // Keeps the folder's other flags.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return set;
}

} // namespace ostrel_test
