#include <gtest/gtest.h>

#include "device/protocol/StreamFifo.h"
#include "support/MappedMemory.h"

#include <numeric>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes counting(std::size_t n, std::uint8_t start = 0) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), start);
    return b;
}

} // namespace

TEST(StreamFifo, WrapAroundKeepsStreamOrder) {
    StreamFifo fifo(16);
    const Bytes first = counting(10);
    fifo.append(first.data(), first.size());
    Bytes out(16);
    ASSERT_EQ(fifo.take(out.data(), 6), 6u);
    const Bytes second = counting(10, 10);
    EXPECT_EQ(fifo.append(second.data(), second.size()), 14u);
    EXPECT_EQ(fifo.writePos, 4u); // the second write wrapped
    ASSERT_EQ(fifo.take(out.data(), 16), 14u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), counting(14, 6));
    EXPECT_EQ(fifo.usage(), 0u);
}

TEST(StreamFifo, ACopyThatWrapsAtTwoGibibytesYieldsStreamOrder) {
    StreamFifo fifo;
    ASSERT_EQ(fifo.capacity, 0x80000000ULL);
    // Start the writer 100 bytes before the end of the ring, with the ring holding 0 bytes there.
    {
        std::lock_guard<Spinlock> guard(fifo.lock);
        fifo.writePos = fifo.capacity - 100;
    }
    const Bytes data = counting(250);
    fifo.append(data.data(), data.size());
    EXPECT_EQ(fifo.writePos, 150u);
    Bytes out(250);
    ASSERT_EQ(fifo.take(out.data(), out.size()), 250u);
    EXPECT_EQ(out, data);
}

TEST(StreamFifo, OverflowKeepsTheNewestBytes) {
    StreamFifo fifo(8);
    const Bytes data = counting(20);
    fifo.append(data.data(), 5);
    fifo.append(data.data() + 5, 15);
    EXPECT_EQ(fifo.usage(), 8u);
    Bytes out(8);
    ASSERT_EQ(fifo.take(out.data(), 8), 8u);
    EXPECT_EQ(out, counting(8, 12));
}

TEST(StreamFifo, TheRingIsReservedNotResident) {
    StreamFifo fifo;
    const auto ringInRam = [&] { return ostrel_test::residentBytes(fifo.buffer.data(), fifo.buffer.size()); };
    const Bytes chunk(0x40000, 0x5A);
    for (int i = 0; i < 8; ++i) {
        fifo.append(chunk.data(), chunk.size());
    }
    // 2 GiB of capacity, 2 MiB of content: the cost is the content, give or take.
    EXPECT_LT(ringInRam(), 64LL << 20);

    // A large backlog is handed back once it has been read.
    for (int i = 0; i < 512; ++i) {
        fifo.append(chunk.data(), chunk.size());
    }
    const std::int64_t withBacklog = ringInRam();
    EXPECT_GT(withBacklog, 100LL << 20);
    Bytes out(0x100000);
    while (fifo.take(out.data(), out.size()) != 0) {
    }
    EXPECT_LT(ringInRam(), withBacklog - (100LL << 20));
}
