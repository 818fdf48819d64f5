#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/sources/BlockSourceReader.h"
#include "model/sources/BlockSourceReading.h"
#include "support/DoublingMacros.h"
#include "support/FileEventWatch.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Writes the file with a time an hour back: a reading made now is settled.
void writeOld(const fs::path& file, const std::string& text) {
    ostrel_test::writeFile(file, text);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// A C block source that includes a header for one of its enumerations, and a Verilog one that includes its ports.
class BlockSourceReadingTest : public testing::Test {
protected:
    BlockSourceReadingTest() {
        write("src/ports.c", "#include \"outputs.h\"\ntypedef enum { SPEED, LOAD } AnalogInputs;\n");
        write("src/outputs.h", "typedef enum { LED } DigitalOutputs;\n");
        write("src/top.v", "module top(\n`include \"ports.vh\"\n);\nendmodule\n");
        write("src/ports.vh", "input [31:0] a, output b, input clk, input prop, input phy_clk, input phy_update, "
                              "input [23:0] dt, input reset\n");
    }

    void write(const std::string& name, const std::string& text) { writeOld(project / name, text); }

    ostrel::BlockSourceReading read(ostrel::BlockLanguage language, const std::string& name) const {
        return ostrel::readBlockSourcePorts(language, (project / name).string(), project.str());
    }

    static std::vector<std::string> names(const ostrel::BlockSourceReading& reading) {
        std::vector<std::string> all;
        for (const ostrel::Port& port : reading.ports) {
            all.push_back(port.name);
        }
        return all;
    }

    ostrel_test::TempDir project;
};

} // namespace

TEST_F(BlockSourceReadingTest, ReadsThePortsWithTheirIncludesAsTheParsersDo) {
    const ostrel::BlockSourceReading c = read(ostrel::BlockLanguage::C, "src/ports.c");
    EXPECT_FALSE(c.failure);
    EXPECT_EQ(names(c), (std::vector<std::string>{"LED", "SPEED", "LOAD"}));
    EXPECT_EQ(c.inputs, 2u);
    EXPECT_EQ(c.outputs, 1u);
    EXPECT_TRUE(c.problems.empty());

    const ostrel::BlockSourceReading verilog = read(ostrel::BlockLanguage::Verilog, "src/top.v");
    EXPECT_FALSE(verilog.failure);
    EXPECT_EQ(verilog.ports.size(), 8u);
    EXPECT_EQ(verilog.inputs, 7u);
    EXPECT_EQ(verilog.outputs, 1u);
    EXPECT_EQ(verilog.inouts, 0u);

    // The source itself unread: the reason, and nothing else.
    const ostrel::BlockSourceReading missing = read(ostrel::BlockLanguage::C, "src/none.c");
    ASSERT_TRUE(missing.failure);
    EXPECT_NE(missing.failure->find("none.c"), std::string::npos) << *missing.failure;
    EXPECT_TRUE(missing.ports.empty());
    ASSERT_EQ(::mkfifo((project / "src/pipe.c").c_str(), 0600), 0);
    const ostrel::BlockSourceReading pipe = read(ostrel::BlockLanguage::C, "src/pipe.c");
    ASSERT_TRUE(pipe.failure);
    EXPECT_NE(pipe.failure->find("not a plain file"), std::string::npos) << *pipe.failure;
}

// Every change to a file the reading read, or to one its includes named and did not find, makes it no longer match;
// a reading of files left alone matches as long as they are.
TEST_F(BlockSourceReadingTest, StillMatchesUntilAFileItLookedAtChanges) {
    struct Change {
        const char* what;
        ostrel::BlockLanguage language;
        const char* source;
        std::function<void(const fs::path& project)> make;
    };
    const std::vector<Change> changes = {
        {"the source rewritten", ostrel::BlockLanguage::C, "src/ports.c",
         [](const fs::path& project) {
             writeOld(project / "src/ports.c", "#include \"outputs.h\"\ntypedef enum { SPEED } AnalogInputs;\n");
         }},
        {"an included file rewritten", ostrel::BlockLanguage::C, "src/ports.c",
         [](const fs::path& project) {
             writeOld(project / "src/outputs.h", "typedef enum { LED, FAN } DigitalOutputs;\n");
         }},
        {"an included file removed", ostrel::BlockLanguage::Verilog, "src/top.v",
         [](const fs::path& project) { fs::remove(project / "src/ports.vh"); }},
        {"the source replaced by another of the same size and time", ostrel::BlockLanguage::C, "src/ports.c",
         [](const fs::path& project) {
             const fs::path source = project / "src/ports.c";
             const fs::file_time_type time = fs::last_write_time(source);
             const fs::path saved = project / "src/ports.c.new";
             fs::copy_file(source, saved);
             fs::last_write_time(saved, time);
             fs::rename(saved, source);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const ostrel::BlockSourceReading reading = read(change.language, change.source);
        EXPECT_TRUE(reading.files.matchesDisk());
        EXPECT_TRUE(reading.files.isSettled());
        change.make(project.path());
        EXPECT_FALSE(reading.files.matchesDisk());
    }

    // A file an include names but that is not there yet: its coming counts.
    write("src/late.c", "#include \"later.h\"\ntypedef enum { SPEED } AnalogInputs;\n");
    const ostrel::BlockSourceReading late = read(ostrel::BlockLanguage::C, "src/late.c");
    EXPECT_TRUE(late.files.matchesDisk());
    write("src/later.h", "typedef enum { LED } DigitalOutputs;\n");
    EXPECT_FALSE(late.files.matchesDisk());
}

// A file written within a time step of the reading could have been written again, to the same length, without a
// new stamp: such a reading matches but is not settled.
TEST_F(BlockSourceReadingTest, AReadingOfAFileJustWrittenIsNotSettled) {
    ostrel_test::writeFile(project / "src/outputs.h", "typedef enum { FAN } DigitalOutputs;\n");
    const ostrel::BlockSourceReading reading = read(ostrel::BlockLanguage::C, "src/ports.c");
    EXPECT_TRUE(reading.files.matchesDisk());
    EXPECT_FALSE(reading.files.isSettled());
    EXPECT_EQ(reading.files.bytesNow(), static_cast<std::int64_t>(fs::file_size(project / "src/ports.c") +
                                                                  fs::file_size(project / "src/outputs.h")));
}

// Within an allowance, the reading is made only while the source and every file its includes bring in, each time they
// do, fit it: then it is the reading made without one. Otherwise there is none, and no file beyond the allowance is
// read, only looked at.
TEST_F(BlockSourceReadingTest, AReadingWithinAnAllowanceIsMadeOnlyWhileEveryFileFits) {
    constexpr std::size_t kAllowance = std::size_t{64} << 10;
    const std::string comment10k = "/*" + std::string(std::size_t{10} << 10, 'c') + "*/\n";
    const std::string comment20k = "/*" + std::string(std::size_t{20} << 10, 'c') + "*/\n";
    const std::string comment1m = "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\n";
    const std::string ports = "typedef enum { SPEED } AnalogInputs;\n";
    std::string manyMissing;
    for (int i = 0; i < 70; ++i) {
        manyMissing += "#include \"missing" + std::to_string(i) + ".h\"\n";
    }
    struct Case {
        const char* what;
        ostrel::BlockLanguage language;
        std::vector<std::pair<std::string, std::string>> files; // the source first
        bool within;
        std::vector<std::string> unread; // files that must not be read
    };
    const std::vector<Case> cases = {
        {"small includes",
         ostrel::BlockLanguage::C,
         {{"in/a.c", "#include \"x.h\"\n#include \"y.h\"\n" + ports}, {"in/x.h", comment10k}, {"in/y.h", comment20k}},
         true,
         {}},
        {"a Verilog source and its small include",
         ostrel::BlockLanguage::Verilog,
         {{"in/top.v", "module top(\n`include \"p.vh\"\n);\nendmodule\n"},
          {"in/p.vh", "input [31:0] a, output b, input clk, input prop, input phy_clk, input phy_update, "
                      "input [23:0] dt, input reset\n"}},
         true,
         {}},
        {"a large source", ostrel::BlockLanguage::C, {{"in/b.c", comment1m + ports}}, false, {"b.c"}},
        {"a large include",
         ostrel::BlockLanguage::C,
         {{"in/c.c", "#include \"big.h\"\n#include \"x.h\"\n" + ports}, {"in/big.h", comment1m}, {"in/x.h", ports}},
         false,
         {"big.h", "x.h"}},
        {"a large Verilog include",
         ostrel::BlockLanguage::Verilog,
         {{"in/big.v", "`include \"big.vh\"\nmodule big(input a);\nendmodule\n"}, {"in/big.vh", comment1m}},
         false,
         {"big.vh"}},
        {"a large include of a small include",
         ostrel::BlockLanguage::C,
         {{"in/d.c", "#include \"outer.h\"\n" + ports},
          {"in/outer.h", "#include \"inner.h\"\n"},
          {"in/inner.h", comment1m}},
         false,
         {"inner.h"}},
        {"a small include brought in four times",
         ostrel::BlockLanguage::C,
         {{"in/e.c", "#include \"z.h\"\n#include \"z.h\"\n#include \"z.h\"\n#include \"z.h\"\n" + ports},
          {"in/z.h", comment20k}},
         false,
         {}},
        {"many includes of files that are not there",
         ostrel::BlockLanguage::C,
         {{"in/f.c", manyMissing + ports}},
         false,
         {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const fs::path folder = project / "in";
        fs::remove_all(folder);
        for (const auto& [name, text] : each.files) {
            write(name, text);
        }
        const std::string source = (project / each.files.front().first).string();
        ostrel_test::FileEventWatch reads({folder}, IN_ACCESS);
        const std::optional<ostrel::BlockSourceReading> within =
            ostrel::readBlockSourcePortsWithin(each.language, source, project.str(), kAllowance);
        const std::vector<std::string> read = reads.taken();
        for (const std::string& unread : each.unread) {
            EXPECT_EQ(std::count(read.begin(), read.end(), unread), 0) << unread << " was read";
        }
        ASSERT_EQ(within.has_value(), each.within);
        const ostrel::BlockSourceReading full = ostrel::readBlockSourcePorts(each.language, source, project.str());
        EXPECT_FALSE(full.failure);
        const std::vector<std::string> readInFull = reads.taken();
        for (const std::string& unread : each.unread) {
            EXPECT_GT(std::count(readInFull.begin(), readInFull.end(), unread), 0) << "the watch missed " << unread;
        }
        if (within) {
            EXPECT_EQ(within->ports, full.ports);
            EXPECT_EQ(within->problems, full.problems);
            EXPECT_TRUE(within->files.matchesDisk());
        }
    }
}

// A source refused unread is told at once within an allowance, as without one.
TEST_F(BlockSourceReadingTest, ASourceRefusedUnreadIsToldWithinAnAllowance) {
    ASSERT_EQ(::mkfifo((project / "src/pipe.c").c_str(), 0600), 0);
    // Beyond the largest source read, and held by nothing: a file of holes.
    fs::resize_file(project / "src/ports.c", ostrel::kMaxBlockSourceBytes + 1);
    for (const char* name : {"src/none.c", "src/pipe.c", "src/ports.c"}) {
        SCOPED_TRACE(name);
        const std::string source = (project / name).string();
        const std::optional<ostrel::BlockSourceReading> within =
            ostrel::readBlockSourcePortsWithin(ostrel::BlockLanguage::C, source, project.str(), 64 << 10);
        ASSERT_TRUE(within);
        ASSERT_TRUE(within->failure);
        EXPECT_EQ(within->failure,
                  ostrel::readBlockSourcePorts(ostrel::BlockLanguage::C, source, project.str()).failure);
        EXPECT_TRUE(within->ports.empty());
    }
}

// Within a time too, the reading ends once the calling thread has spent that much of its processor on it, however
// little text each of its steps makes (a macro's use that writes nothing costs as much as one that writes much): a
// machine several times slower spends no longer on it. Bytes far beyond what these sources make never end it, and the
// same allowance without the time reads them whole; a reading that needs little of its time is made as without one.
TEST_F(BlockSourceReadingTest, AReadingWithinATimeEndsOnceTheThreadHasSpentIt) {
    constexpr std::size_t kBytes = std::size_t{1} << 30;
    struct Case {
        const char* what;
        ostrel::BlockLanguage language;
        const char* file;
        std::string source;
        bool endedByTheTime;
    };
    const std::vector<Case> cases = {
        {"Verilog macros that double 16 times", ostrel::BlockLanguage::Verilog, "src/double16.v",
         doubling_macros::verilogSource(16), true},
        {"C macros that double 16 times, in a condition too", ostrel::BlockLanguage::C, "src/double16.c",
         doubling_macros::cSource(16, "", true), true},
        {"Verilog macros that double 4 times", ostrel::BlockLanguage::Verilog, "src/double4.v",
         doubling_macros::verilogSource(4), false},
        {"C macros that double 4 times", ostrel::BlockLanguage::C, "src/double4.c",
         doubling_macros::cSource(4, "", true), false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        write(each.file, each.source);
        const std::string source = (project / each.file).string();
        const std::optional<std::chrono::nanoseconds> time =
            each.endedByTheTime ? std::chrono::milliseconds(1) : std::chrono::nanoseconds(std::chrono::hours(1));
        const std::optional<ostrel::BlockSourceReading> timed =
            ostrel::readBlockSourcePortsWithin(each.language, source, project.str(), kBytes, time);
        const std::optional<ostrel::BlockSourceReading> untimed =
            ostrel::readBlockSourcePortsWithin(each.language, source, project.str(), kBytes);
        ASSERT_TRUE(untimed);
        EXPECT_FALSE(untimed->ports.empty()) << (untimed->problems.empty() ? "" : untimed->problems.front());
        ASSERT_EQ(timed.has_value(), !each.endedByTheTime);
        if (timed) {
            EXPECT_EQ(timed->ports, untimed->ports);
            EXPECT_EQ(timed->problems, untimed->problems);
        }
    }
}
