/*
 * Keeps the current read list and builds the control words that start and stop its streaming.
 * setListLocked only stores a list; startReadingList must follow for the unit to be told of it.
 * Stopping leaves the stored list in place, so it can be started again.
 */
#include "device/signals/ReadListConfigurator.h"

#include "device/protocol/StreamParser.h"
#include "device/signals/SignalWriter.h"

ReadListConfigurator::ReadListConfigurator(Translator* translator, SignalWriter* signalWriter, StreamParser* parser)
    : translator(translator), signalWriter(signalWriter), parser(parser) {}

std::uint32_t ReadListConfigurator::startWord(std::int32_t decimation, std::uint8_t listId, std::size_t count) {
    // Decimation 3, list id 2 and 5 signals give the mask 7 and the word 0x1000000 | 0x700 | 0x20
    // | 5 = 0x1000725.
    const std::uint32_t shift = static_cast<std::uint32_t>(decimation) % 32;
    const std::uint32_t mask = (1U << shift) - 1U;
    return 0x1000000U | (mask << 8) | ((static_cast<std::uint32_t>(listId) * 16U) & 0xFFU) |
           static_cast<std::uint32_t>(count);
}

std::uint32_t ReadListConfigurator::stopWord(std::size_t count) {
    return 0xFF00U + static_cast<std::uint32_t>(count);
}

void ReadListConfigurator::startReadingList() {
    signalWriter->writeBinSignal("READ_BACK_CFG", startWord(decimation, listId, signals.size()));
}

void ReadListConfigurator::stopReadingList() {
    signalWriter->writeBinSignal("READ_BACK_CFG", stopWord(signals.size()));
    parser->safeConfigureMultiRegisterParser({}, kStoppedListId);
}

void ReadListConfigurator::setListLocked(std::vector<std::string> names, std::int32_t newDecimation,
                                         std::uint8_t newListId) {
    // Names past the fifteenth are dropped, which keeps the count within the low four bits of the
    // start word, below the list id.
    if (names.size() > kMaxSlots) {
        names.resize(kMaxSlots);
    }
    signals = std::move(names);
    decimation = newDecimation;
    listId = newListId;
}
