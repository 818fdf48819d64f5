#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <locale.h>

#include "core/SystemErrorText.h"
#include "core/files/DiskEntries.h"
#include "core/files/FileReading.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
namespace text = ostrel::system_error_text;

namespace {

// The German locale on this thread while it lives, as the toolkit sets the user's locale for the process.
class GermanOnThisThread {
public:
    GermanOnThisThread()
        : german_(newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr))),
          before_(german_ != static_cast<locale_t>(nullptr) ? uselocale(german_) : static_cast<locale_t>(nullptr)) {}
    ~GermanOnThisThread() {
        if (german_ != static_cast<locale_t>(nullptr)) {
            uselocale(before_);
            freelocale(german_);
        }
    }
    GermanOnThisThread(const GermanOnThisThread&) = delete;
    GermanOnThisThread& operator=(const GermanOnThisThread&) = delete;

    // Whether the system's own words now come in German, so that an English text shows the studio chose it.
    bool speaks() const {
        return german_ != static_cast<locale_t>(nullptr) &&
               std::make_error_code(std::errc::operation_not_permitted).message() != "Operation not permitted";
    }

private:
    locale_t german_;
    locale_t before_;
};

} // namespace

// Under a German locale the reasons the studio puts into its English sentences stay English, from an errno value, an
// error code, a file-system exception and the file layer's own answers alike.
TEST(SystemErrorText, TheSystemsReasonsAreEnglishUnderAGermanLocale) {
    ostrel_test::TempDir tmp;
    GermanOnThisThread german;
    if (!german.speaks()) {
        GTEST_SKIP() << "no German locale with the C library's German messages here";
    }

    EXPECT_EQ(text::reasonOf(EPERM), "Operation not permitted");
    EXPECT_EQ(text::reasonOf(std::make_error_code(std::errc::permission_denied)), "Permission denied");
    EXPECT_EQ(text::reasonOf(std::error_code(ENOENT, std::system_category())), "No such file or directory");

    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const fs::filesystem_error removal("cannot remove", fs::path("/p/circuit/x.yml"), denied);
    EXPECT_EQ(text::textOf(removal), "filesystem error: cannot remove: Permission denied [/p/circuit/x.yml]");
    EXPECT_EQ(text::textOf(std::system_error(denied, "Cannot open")), "Cannot open: Permission denied");
    EXPECT_EQ(text::textOf(std::runtime_error("Keine Berechtigung")), "Keine Berechtigung");

    const std::string tooLong = (tmp / std::string(300, 'n')).string();
    const EntryResult tooLongRemoval = ostrel::disk_entries::deleteRecursively(tooLong);
    EXPECT_TRUE(tooLongRemoval.failed());
    EXPECT_EQ(tooLongRemoval.reason(), "File name too long");
    EXPECT_EQ(tooLongRemoval.message(), "filesystem error: symlink_status: File name too long [" + tooLong + "]");
    std::vector<std::uint8_t> bytes;
    const std::string missing = (tmp / "missing.yml").string();
    EXPECT_EQ(ostrel::file_reading::readBytes(missing, bytes).reason(), missing + ": No such file or directory");
}
