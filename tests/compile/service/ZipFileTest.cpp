/*
 * Packs and unpacks zip archives in memory and on disk, and checks which ones are refused. Crafted
 * archives supply the entry names, file types and sizes to be tested, and a separate reader,
 * ZipArchive, confirms what packFiles wrote. Extraction returns the wanted entries that exist, but
 * one bad entry fails the whole archive, even if nobody asked for it. Size caps apply to each
 * entry and to the total.
 */
#include "compile/service/ZipFile.h"

#include "ZipArchive.h"
#include "compile/CraftedZip.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ostrel_test::CraftedEntry;
using ostrel_test::craftZip;
using testing::HasSubstr;

namespace {

// Turns the extracted bytes into strings so that a whole result can be compared with a literal
// map. Building from the iterator range keeps zero bytes.
std::map<std::string, std::string> asText(const std::map<std::string, std::vector<char>>& files) {
    std::map<std::string, std::string> texts;
    for (const auto& [name, content] : files) {
        texts.emplace(name, std::string(content.begin(), content.end()));
    }
    return texts;
}

class ZipFileTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    ostrel_test::TempDir dir;
    ostrel_test::LogCapture log{ostrel::DEBUG};
};

} // namespace

// The upload is packed in memory and the result taken out of the received bytes: nothing is read back from a name
// that could have been swapped for a link in between.
TEST_F(ZipFileTest, ArchivesInMemoryPackAndUnpackWithoutTheDisk) {
    // The image has a zero as its second byte, so its length of 7 is given; without it the string
    // would stop after one byte.
    const std::string packed =
        ZipFile::packFiles({{"netlist.yml", "nets: {}\n"}, {"Ostrel.bin", std::string("\x7f\0image", 7)}});
    EXPECT_EQ(build_service::ZipArchive::read(packed),
              (std::map<std::string, std::string>{{"netlist.yml", "nets: {}\n"},
                                                  {"Ostrel.bin", std::string("\x7f\0image", 7)}}));
    // A wanted name that the archive lacks is left out of the result without an error, and
    // netlist.yml is left out because it was not wanted.
    EXPECT_EQ(asText(ZipFile::extractFilesFromBytes(packed, "received", {"Ostrel.bin", "absent.txt"})),
              (std::map<std::string, std::string>{{"Ostrel.bin", std::string("\x7f\0image", 7)}}));

    // The escaping entry is not among the wanted names, yet its presence alone makes the call
    // throw.
    craftZip(path("h.zip"), {{"Ostrel.bin", "image"}, {"../escaped.txt", "outside"}});
    EXPECT_THROW(ZipFile::extractFilesFromBytes(ostrel_test::readFile(dir / "h.zip"), "received", {"Ostrel.bin"}),
                 ZipFile::Error);
    testing::internal::CaptureStderr();
    // Bytes have no path of their own, so the second argument is the name that the error output
    // shows.
    EXPECT_THROW(ZipFile::extractFilesFromBytes("", "tmp/build.zip", {"Ostrel.bin"}), ZipFile::Error);
    EXPECT_THROW(ZipFile::extractFilesFromBytes(packed.substr(0, packed.size() / 2), "tmp/build.zip", {"Ostrel.bin"}),
                 ZipFile::Error);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Could not initialize ZIP reader for file: tmp/build.zip"));
}

TEST_F(ZipFileTest, TakesOutOnlyTheWantedFilesOfASoundArchive) {
    craftZip(path("r.zip"), {{"build/", ""},
                             {"Ostrel.bin", std::string("\x7f\0image", 7)},
                             {"interface.yml", "signals: {}\n"},
                             {"notes/readme.txt", "not asked for"}});
    auto files = asText(ZipFile::extractFiles(path("r.zip"), {"Ostrel.bin", "interface.yml", "absent.txt"}));
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"Ostrel.bin", std::string("\x7f\0image", 7)},
                                                         {"interface.yml", "signals: {}\n"}}));
}

TEST_F(ZipFileTest, RefusesHostileArchivesAsAWhole) {
    struct Case {
        const char* what;
        CraftedEntry hostile;
    };
    // The first five cases have a bad name. The last two have a harmless, wanted name and are
    // refused for the file type in their mode bits. In sub/../../Ostrel.bin the depth goes 1, 0,
    // -1, so it ends above the folder.
    const std::vector<Case> cases = {
        {"climbing out", {"../Ostrel.bin", "x"}},
        {"climbing out from a folder", {"sub/../../Ostrel.bin", "x"}},
        {"a bare parent", {"..", "x"}},
        {"absolute", {"/tmp/Ostrel.bin", "x"}},
        {"backslash", {"..\\Ostrel.bin", "x"}},
        {"a link", {"interface.yml", "/etc/passwd", S_IFLNK | 0777}},
        {"a device", {"interface.yml", "", S_IFCHR | 0644}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good image comes first, so the throw also shows that no partial result is handed
        // back.
        craftZip(path("h.zip"), {{"Ostrel.bin", "image"}, c.hostile});
        EXPECT_THROW(ZipFile::extractFiles(path("h.zip"), {"Ostrel.bin", "interface.yml"}), ZipFile::Error);
    }
}

TEST_F(ZipFileTest, UnreadableArchivesAreReportedOnStandardError) {
    craftZip(path("whole.zip"), {{"Ostrel.bin", std::string(4096, 'i')}});
    std::string whole = ostrel_test::readFile(dir / "whole.zip");
    // A zip keeps its directory of entries at the end, so the first half alone cannot be opened.
    ostrel_test::writeFile(dir / "half.zip", whole.substr(0, whole.size() / 2));
    ostrel_test::writeFile(dir / "empty.zip", "");
    ostrel_test::writeFile(dir / "text.zip", "not an archive at all");

    for (const char* name : {"half.zip", "empty.zip", "text.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        // Capturing anew for each name ties the message to that file and not to an earlier one.
        // Nothing creates missing.zip.
        testing::internal::CaptureStderr();
        EXPECT_THROW(ZipFile::extractFiles(path(name), {"Ostrel.bin"}), ZipFile::Error);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr("Could not initialize ZIP reader for file: " + path(name)));
    }
}

TEST_F(ZipFileTest, RefusesAnEntryLargerThanTheLimit) {
    craftZip(path("big.zip"), {{"Ostrel.bin", std::string(1000, 'b')}});
    // The limit is inclusive: 1000 bytes fail against 999 and pass against 1000.
    EXPECT_THROW(ZipFile::extractFiles(path("big.zip"), {"Ostrel.bin"}, 999), ZipFile::Error);
    EXPECT_EQ(ZipFile::extractFiles(path("big.zip"), {"Ostrel.bin"}, 1000).at("Ostrel.bin").size(), 1000u);
}

TEST_F(ZipFileTest, RefusesArchivesOverTheCapsWithAMessageForTheUser) {
    constexpr std::size_t mib = 1024 * 1024;
    struct Case {
        const char* what;
        std::vector<CraftedEntry> entries;
        std::string message;
    };
    // Without a limit argument, an entry may hold 16 MiB and the archive 20 MiB. The first case
    // adds up to 30 MiB from two entries of 15. The second is a single byte over the entry cap.
    // The third reaches 21 MiB only if the unwanted 13 MiB file is counted.
    const std::vector<Case> cases = {
        {"two entries each under the entry cap, over the total",
         {{"Ostrel.bin", std::string(15 * mib, '\0')}, {"interface.yml", std::string(15 * mib, 'a')}},
         "The received build is larger than 20 MiB in all."},
        {"an entry over the entry cap",
         {{"Ostrel.bin", "image"}, {"interface.yml", std::string(16 * mib + 1, 'a')}},
         "The received build's interface.yml is larger than 16 MiB."},
        {"an entry not asked for makes up the total",
         {{"Ostrel.bin", std::string(8 * mib, '\0')}, {"notes/big.txt", std::string(13 * mib, 'n')}},
         "The received build is larger than 20 MiB in all."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        craftZip(path("big.zip"), c.entries);
        // The try block is written out because the message is compared too, and an archive that is
        // accepted must be reported by hand.
        try {
            ZipFile::extractFiles(path("big.zip"), {"Ostrel.bin", "interface.yml"});
            ADD_FAILURE() << "accepted";
        } catch (const ZipFile::TooLargeError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }

    // The largest image beside the largest description is just within the caps.
    craftZip(path("full.zip"),
             {{"Ostrel.bin", std::string(4 * mib, '\0')}, {"interface.yml", std::string(16 * mib, 'a')}});
    // 4 and 16 MiB make exactly 20, so this call meets both caps at once and must still succeed.
    auto files = ZipFile::extractFiles(path("full.zip"), {"Ostrel.bin", "interface.yml"});
    EXPECT_EQ(files.at("Ostrel.bin").size(), 4 * mib);
    EXPECT_EQ(files.at("interface.yml").size(), 16 * mib);
}

TEST(ZipFileNames, SafeNamesStayInsideTheFolder) {
    // Two dots matter only as a whole path component, so a..b, ..a and b.. are ordinary names. A
    // trailing slash is allowed, as folder entries such as build/ have one.
    for (const char* name : {"Ostrel.bin", "a/b.yml", "a..b", "..a/b", "a/b../c", "dir/"}) {
        EXPECT_TRUE(ZipFile::isSafeEntryName(name)) << name;
    }
    // The name a/.. is refused although it climbs no higher than the folder itself. An empty name,
    // a leading slash and a backslash are refused as well.
    for (const char* name : {"", "/a", "..", "../a", "a/..", "a/../../b", "a\\b", "./../a"}) {
        EXPECT_FALSE(ZipFile::isSafeEntryName(name)) << name;
    }
}
