#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SignalWriter;
class StreamParser;
class Translator;

// The read list of a unit: the up to 15 registers it streams in every sample frame, started and stopped through the
// register "READ_BACK_CFG". Used on the write thread; the list changes only under the parser's notification lock.
class ReadListConfigurator {
public:
    static constexpr std::size_t kMaxSlots = 15;
    // The id the parser holds while no list streams: no sample frame matches it.
    static constexpr std::uint8_t kStoppedListId = 15;

    ReadListConfigurator(Translator* translator, SignalWriter* signalWriter, StreamParser* parser);

    // 0x1000000 | ((2^decimation - 1) << 8) | ((listId x 16) & 0xFF) | N; the shift is taken modulo 32.
    static std::uint32_t startWord(std::int32_t decimation, std::uint8_t listId, std::size_t count);
    // 0xFF00 + N.
    static std::uint32_t stopWord(std::size_t count);

    void startReadingList();
    // Writes the stop word, then sets the parser to the stopped id.
    void stopReadingList();

    // Takes a new list (at most kMaxSlots names are kept); the caller holds the notification lock.
    void setListLocked(std::vector<std::string> names, std::int32_t newDecimation, std::uint8_t newListId);

    const std::vector<std::string>& getSignals() const { return signals; }
    std::int32_t getDecimation() const { return decimation; }
    std::uint8_t getListId() const { return listId; }

private:
    Translator* translator;
    SignalWriter* signalWriter;
    StreamParser* parser;
    std::vector<std::string> signals;
    std::int32_t decimation = 0;
    std::uint8_t listId = 0;
};
