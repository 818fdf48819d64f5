#include <gtest/gtest.h>

#include "device/protocol/RegisterFrames.h"
#include "device/protocol/StreamFifo.h"
#include "device/protocol/StreamParser.h"
#include "platform/UnitFrameCodec.h"
#include "support/LogCapture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RecordingListener : SingleRegisterReadListener, MultiRegisterReadListener {
    void registerRead(Register reg) override { readBacks.push_back(reg); }
    void registersRead(const std::vector<Register>& registers) override { samples.push_back(registers); }
    std::vector<Register> readBacks;
    std::vector<std::vector<Register>> samples;
};

class StreamParserTest : public ::testing::Test {
protected:
    StreamParserTest() : fifo(1 << 20) {
        parser.addSingleRegisterReadListener(&listener);
        parser.addMultiRegisterReadListener(&listener);
    }

    // Puts the bytes in the ring, moves them to the parser and parses.
    void feed(const Bytes& bytes) {
        fifo.append(bytes.data(), bytes.size());
        parser.readFifo(fifo);
        parser.parse();
    }

    static Bytes concat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    static Bytes sample(std::uint8_t listId, const std::vector<std::uint32_t>& values) {
        return ostrel::platform::makeSampleFrame(listId, values);
    }

    StreamFifo fifo;
    StreamParser parser;
    RecordingListener listener;
};

const Bytes kReadBack5{0x01, 0x00, 0x05, 0x00, 0x72, 0x01, 0x00, 0x00};

} // namespace

TEST_F(StreamParserTest, ReadBackFrameDeliversAddressAndValue) {
    feed(kReadBack5);
    EXPECT_EQ(listener.readBacks, (std::vector<Register>{{5, 1}}));
    EXPECT_EQ(parser.getAvailable(), 0u);
}

TEST_F(StreamParserTest, ADamagedReadBackCostsFourBytesAndIsNotCounted) {
    // Flip each bit of the frame except the two that make it a different kind of word.
    for (int bit = 0; bit < 64; ++bit) {
        if (bit == 0 || bit == 32) {
            continue;
        }
        StreamParser p;
        RecordingListener l;
        p.addSingleRegisterReadListener(&l);
        StreamFifo f(4096);
        Bytes damaged = kReadBack5;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const Bytes stream = concat({damaged, kReadBack5});
        f.append(stream.data(), stream.size());
        p.readFifo(f);
        p.parse();
        // The damaged frame's second word is skipped as a non-frame word; the good frame after it gets through.
        EXPECT_EQ(l.readBacks, (std::vector<Register>{{5, 1}})) << "bit " << bit;
        EXPECT_EQ(p.getNotAligned(), 1u) << "bit " << bit;
        EXPECT_EQ(p.getChecksumErrors(), 0u);
    }
}

TEST_F(StreamParserTest, ResynchronisesAfterGarbageAndCountsEachSkippedWord) {
    parser.configureMultiRegisterParser({100, 101}, 1);
    const Bytes garbage{0x02, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33};
    feed(concat({garbage, sample(1, {10, 20}), garbage, kReadBack5}));
    ASSERT_EQ(listener.samples.size(), 1u);
    EXPECT_EQ(listener.samples[0], (std::vector<Register>{{100, 10}, {101, 20}}));
    EXPECT_EQ(listener.readBacks, (std::vector<Register>{{5, 1}}));
    // Two words per garbage block have bit 0 clear; the third (0x03 ...) is skipped without a count.
    EXPECT_EQ(parser.getNotAligned(), 4u);
    EXPECT_EQ(parser.getChecksumErrors(), 0u);
    EXPECT_EQ(parser.getAvailable(), 0u);
}

TEST_F(StreamParserTest, SampleFrameErrorsAreCountedAndNeverReadPastTheData) {
    parser.configureMultiRegisterParser({7, 8, 9}, 2);
    Bytes badChecksum = sample(2, {2, 4, 6});
    badChecksum.back() ^= 0x10;
    // A frame alone in the buffer with a wrong checksum: skipping it must not go on decoding it.
    feed(badChecksum);
    EXPECT_EQ(parser.getChecksumErrors(), 1u);
    EXPECT_TRUE(listener.samples.empty());
    EXPECT_LT(parser.getAvailable(), 8u);

    // A data word with the frame bit set, its XOR still right.
    Bytes badWord = sample(2, {2, 4, 6});
    badWord[8] |= 0x01;
    badWord.back() ^= 0x01;
    feed(concat({badWord, sample(2, {12, 14, 16})}));
    EXPECT_EQ(parser.getNotAlignedMulti(), 1u);
    ASSERT_EQ(listener.samples.size(), 1u);
    EXPECT_EQ(listener.samples[0], (std::vector<Register>{{7, 12}, {8, 14}, {9, 16}}));
}

TEST_F(StreamParserTest, IncompleteFramesWaitForTheNextFill) {
    // Fewer than 8 bytes are left untouched.
    feed(Bytes(kReadBack5.begin(), kReadBack5.begin() + 7));
    EXPECT_EQ(parser.getAvailable(), 7u);
    EXPECT_TRUE(listener.readBacks.empty());
    feed(Bytes(kReadBack5.begin() + 7, kReadBack5.end()));
    EXPECT_EQ(listener.readBacks.size(), 1u);

    // A 24-byte sample frame whose body is still partly in the ring.
    parser.configureMultiRegisterParser({1, 2, 3}, 0);
    const Bytes frame = sample(0, {100, 200, 300});
    ASSERT_EQ(frame.size(), 24u);
    feed(Bytes(frame.begin(), frame.begin() + 13));
    EXPECT_TRUE(listener.samples.empty());
    EXPECT_EQ(parser.getAvailable(), 13u);
    feed(Bytes(frame.begin() + 13, frame.end()));
    ASSERT_EQ(listener.samples.size(), 1u);
    EXPECT_EQ(listener.samples[0], (std::vector<Register>{{1, 100}, {2, 200}, {3, 300}}));
}

TEST_F(StreamParserTest, EmptyReadListFramesAreTwelveBytes) {
    feed(sample(0, {}));
    ASSERT_EQ(listener.samples.size(), 1u);
    EXPECT_TRUE(listener.samples[0].empty());
    EXPECT_EQ(parser.getAvailable(), 0u);
}

TEST_F(StreamParserTest, FramesOfAnEarlierReadListAreSkipped) {
    parser.safeConfigureMultiRegisterParser({1, 2}, 3);
    EXPECT_EQ(parser.getIdByte(), 3 * 16 + 2);
    parser.safeConfigureMultiRegisterParser({1, 2}, 4);
    feed(concat({sample(3, {10, 20}), sample(4, {30, 40})}));
    ASSERT_EQ(listener.samples.size(), 1u);
    EXPECT_EQ(listener.samples[0], (std::vector<Register>{{1, 30}, {2, 40}}));
}

// The unit goes on streaming the old list until the new one starts: those frames are whole and in step, so they
// are passed over as frames, not counted as misaligned words.
TEST_F(StreamParserTest, WholeFramesOfAnotherListArePassedOverWithoutCountingThemAsDamage) {
    parser.configureMultiRegisterParser({}, 15); // the stopped list
    Bytes stream;
    for (std::uint32_t k = 0; k < 50; ++k) {
        stream = concat({stream, sample(3, {k * 2, k * 4, 6, 8, 10, 12, 14})});
    }
    feed(concat({stream, kReadBack5}));
    EXPECT_TRUE(listener.samples.empty());
    EXPECT_EQ(listener.readBacks, (std::vector<Register>{{5, 1}}));
    EXPECT_EQ(parser.getStaleFrames(), 50u);
    EXPECT_EQ(parser.getNotAligned(), 0u);
    EXPECT_EQ(parser.getSkippedBytes(), 0u);

    // A damaged one is damage.
    Bytes damaged = sample(3, {2, 4});
    damaged.back() ^= 0x02;
    feed(concat({damaged, kReadBack5}));
    EXPECT_EQ(parser.getStaleFrames(), 50u);
    EXPECT_EQ(parser.getSkippedBytes(), damaged.size());
    EXPECT_EQ(listener.readBacks.size(), 2u);
}

// Bytes lost or gained on the link shift everything after them off the word grid. The frames after the fault are
// found again: sample frames by their header, read-backs by their repeats.
TEST_F(StreamParserTest, FindsTheFramesAgainWhenTheStreamSlipsOffItsWordGrid) {
    const Bytes before = sample(1, {2, 4});
    const Bytes after = sample(1, {6, 8});
    const Bytes readBack7{0x01, 0x00, 0x07, 0x00, 0x72, 0x03, 0x00, 0x00};
    ASSERT_TRUE(frameNibbleCheckPasses(readBack7.data(), 8));
    struct Case {
        const char* name;
        std::size_t stray; // bytes added after the first frame
        std::size_t lost;  // bytes lost from the front of the second frame
    };
    const Case cases[] = {{"one stray byte", 1, 0},   {"two stray bytes", 2, 0}, {"three stray bytes", 3, 0},
                          {"five stray bytes", 5, 0}, {"one byte lost", 0, 1},   {"two bytes lost", 0, 2},
                          {"three bytes lost", 0, 3}};
    for (const Case& c : cases) {
        for (bool samples : {true, false}) {
            StreamParser p;
            RecordingListener l;
            p.addSingleRegisterReadListener(&l);
            p.addMultiRegisterReadListener(&l);
            p.configureMultiRegisterParser({100, 101}, 1);
            StreamFifo f(1 << 16);
            const Bytes first = samples ? before : concat({kReadBack5, kReadBack5, kReadBack5});
            const Bytes second = samples ? after : concat({readBack7, readBack7, readBack7});
            Bytes stream = concat({first, Bytes(c.stray, 0x5A), Bytes(second.begin() + c.lost, second.end())});
            for (int k = 0; k < 3; ++k) {
                stream = concat({stream, second});
            }
            f.append(stream.data(), stream.size());
            p.readFifo(f);
            p.parse();
            const std::string what = std::string(c.name) + (samples ? ", samples" : ", read-backs");
            if (samples) {
                // The damaged frame (if any) is lost; the three after it are all there.
                ASSERT_GE(l.samples.size(), 4u) << what;
                for (std::size_t k = l.samples.size() - 3; k < l.samples.size(); ++k) {
                    EXPECT_EQ(l.samples[k], (std::vector<Register>{{100, 6}, {101, 8}})) << what;
                }
            } else {
                // Three triples follow the slip; at most the first's first copy is lost.
                std::size_t sevens = 0;
                for (const Register& reg : l.readBacks) {
                    EXPECT_TRUE(reg == (Register{5, 1}) || reg == (Register{7, 3})) << what;
                    sevens += reg.address == 7 ? 1 : 0;
                }
                EXPECT_GE(sevens, 9u + 2 - (c.lost != 0 ? 3 : 1)) << what;
            }
            EXPECT_LT(p.getAvailable(), 8u) << what;
        }
    }
}

TEST_F(StreamParserTest, TheParseBufferNeverOverflowsWhenFilledWithoutParsing) {
    StreamFifo big(4 << 20);
    Bytes block(StreamParser::kMaxFifoTake, 0x00);
    for (int i = 0; i < 3; ++i) {
        big.append(block.data(), block.size());
    }
    parser.readFifo(big);
    parser.readFifo(big);
    parser.readFifo(big);
    EXPECT_EQ(parser.getAvailable(), StreamParser::kBufferSize);
    EXPECT_EQ(big.usage(), 3 * StreamParser::kMaxFifoTake - StreamParser::kBufferSize);
    parser.parse();
    // Every word is skipped but the last, which waits for more bytes.
    EXPECT_EQ(parser.getNotAligned(), StreamParser::kBufferSize / 4 - 1);
}

TEST_F(StreamParserTest, AFullRingDropsItsOldestBytesAndTheParserRecovers) {
    StreamFifo small(60);
    parser.configureMultiRegisterParser({1}, 0);
    // 80 bytes of 16-byte frames into a 60-byte ring, in two writes: the first frame and the first word of the
    // second are overwritten before the parser reads.
    const Bytes frames = concat({sample(0, {2}), sample(0, {4}), sample(0, {6}), sample(0, {8}), sample(0, {10})});
    ASSERT_EQ(frames.size(), 80u);
    small.append(frames.data(), 40);
    small.append(frames.data() + 40, 40);
    EXPECT_EQ(small.usage(), 60u);
    parser.readFifo(small);
    parser.parse();
    ASSERT_EQ(listener.samples.size(), 3u);
    EXPECT_EQ(listener.samples[0][0].value, 6u);
    EXPECT_EQ(listener.samples[2][0].value, 10u);
}

TEST(StreamParserReport, TheFirstFillReportsTheDataRateAndCountersStay) {
    ostrel_test::LogCapture log(ostrel::INFO);
    StreamParser parser;
    StreamFifo fifo(4096);
    const Bytes garbage(12, 0x00);
    fifo.append(garbage.data(), garbage.size());
    parser.readFifo(fifo); // the first fill after start reports
    EXPECT_TRUE(log.contains("[INFO] Data rate(parse): 4 bytes/sec\n")) << log.text();
    parser.parse();
    EXPECT_EQ(parser.getNotAligned(), 2u);
    parser.readFifo(fifo);
    EXPECT_EQ(parser.getNotAligned(), 2u);
}

// The rate line every 3 s is written while the rate changes; an idle link says it once, not every 3 s.
TEST(StreamParserReport, TheDataRateIsSaidOnlyWhenItChanged) {
    ostrel_test::LogCapture log(ostrel::INFO);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                                       std::chrono::hours(1));
    StreamParser parser;
    parser.setClock([now] { return *now; });
    StreamFifo fifo(4096);
    const auto period = [&](std::size_t bytes) {
        *now += std::chrono::seconds(3);
        const Bytes words(bytes, 0x00);
        fifo.append(words.data(), words.size());
        parser.readFifo(fifo);
        parser.parse();
    };
    const auto count = [&log](const std::string& line) {
        const std::string text = log.text();
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++n;
        }
        return n;
    };
    period(0); // the first report comes with the first fill
    period(0);
    period(0);
    EXPECT_EQ(count("Data rate(parse): "), 1u) << log.text();
    period(12);
    period(12); // the same rate again: nothing new
    EXPECT_EQ(count("Data rate(parse): 4 bytes/sec\n"), 1u) << log.text();
    period(24);
    period(0);
    period(0);
    EXPECT_EQ(count("Data rate(parse): 8 bytes/sec\n"), 1u) << log.text();
    EXPECT_EQ(count("Data rate(parse): 0 bytes/sec\n"), 2u) << log.text(); // at start, and once when it went quiet
}

// However much is skipped and however often, one line a second says how much, and only when something was.
TEST(StreamParserReport, SkippedBytesAreReportedInOneLineASecondAtMost) {
    ostrel_test::LogCapture log(ostrel::WARNING);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                                       std::chrono::hours(1));
    StreamParser parser;
    parser.setClock([now] { return *now; });
    parser.configureMultiRegisterParser({1}, 1);
    StreamFifo fifo(1 << 16);
    const Bytes frame = ostrel::platform::makeSampleFrame(1, {2});
    Bytes damaged = frame;
    damaged.back() ^= 0x40;
    auto pass = [&](const Bytes& bytes) {
        fifo.append(bytes.data(), bytes.size());
        parser.readFifo(fifo);
        parser.parse();
    };
    const std::string line = "[WARNING] Stream: skipped ";
    auto lines = [&] {
        const std::string text = log.text();
        std::size_t count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++count;
        }
        return count;
    };

    pass(frame);
    pass(Bytes{});
    EXPECT_EQ(lines(), 0u) << "nothing skipped, nothing said";
    for (int i = 0; i < 100; ++i) {
        pass(Bytes{0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}); // garbage, eight bytes
        pass(damaged);                                               // sixteen bytes, one damaged frame
        *now += std::chrono::milliseconds(5);
    }
    pass(Bytes{});
    // The first skip is said at once; the rest within the same second waits for the second to end.
    EXPECT_EQ(lines(), 1u) << log.text();
    *now += std::chrono::milliseconds(500);
    pass(Bytes{});
    ASSERT_EQ(lines(), 2u);
    // Between them the lines count every skipped byte and every damaged frame.
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    const std::string text = log.text();
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        bytes += std::stoull(text.substr(at + line.size()));
        frames += std::stoull(text.substr(text.find('(', at) + 1));
    }
    EXPECT_EQ(bytes, parser.getSkippedBytes());
    EXPECT_GE(bytes, 100u * 24 - 4) << "all but a last word that waits for the next fill";
    EXPECT_EQ(frames, 100u);
    EXPECT_TRUE(log.contains(" bytes of damaged or misaligned data to find the frames again (")) << text;
    EXPECT_FALSE(log.contains("not aligned"));
    *now += std::chrono::seconds(5);
    pass(frame);
    EXPECT_EQ(lines(), 2u) << "a quiet second says nothing";
    EXPECT_EQ(parser.getSkippedBytes(), 100u * 24);
}
