#pragma once

#include <filesystem>
#include <string>

namespace ostrel_test {

// A folder whose entries the system refuses to change (no file made, removed or renamed in it) for whoever runs the
// test. A read-only folder binds every user but a privileged one, who is bound instead by the file system's
// immutable flag; where neither binds (a privileged user without the right to set the flag, or a file system without
// it), holds() is false and the test that needs it says so. Undone when it goes, so that the folder can be cleaned up.
class RefusingFolder {
public:
    explicit RefusingFolder(std::filesystem::path folder);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    bool holds() const { return refusal_ != 0; }
    // The errno value the system refuses with: EACCES for a read-only folder, EPERM for an immutable one.
    int refusal() const { return refusal_; }
    // The system's words for the refusal, as the studio passes them on: in English, whatever the locale.
    std::string reason() const;
    // Why the folder could not be made to refuse, for a skipped test.
    static constexpr const char* kNotHeld = "neither a read-only folder nor the immutable flag binds this process here";

private:
    // Whether a new entry can be made in the folder now; 0, or the errno value of the refusal.
    int probe() const;
    bool setImmutable(bool on) const;

    std::filesystem::path folder_;
    std::filesystem::perms savedMode_;
    bool immutable_ = false;
    int refusal_ = 0;
};

} // namespace ostrel_test
