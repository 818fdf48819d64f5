#include "model/sources/BlockSourceReading.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/SystemErrorText.h"
#include "core/files/ReadableFile.h"
#include "model/sources/BlockSourceReader.h"
#include "model/sources/IncludedSourceReader.h"
#include "model/sources/c/CPortParser.h"

namespace ostrel {

namespace {

// The source, when it fits the allowance; else nothing, and the allowance has ended. What refuses the source unread
// is told as readBlockSource tells it.
std::string readSourceWithin(const std::string& path, ReadingAllowance& allowance) {
    ReadableFile file(path);
    std::string text;
    if (file.isOpen() && static_cast<std::uint64_t>(file.size()) > kMaxBlockSourceBytes) {
        static_cast<void>(file.readAll(text, kMaxBlockSourceBytes)); // refused by its length, unread, saying so
    }
    if (!file.refusal().empty()) {
        throw std::runtime_error(file.refusal());
    }
    if (!allowance.has(static_cast<std::size_t>(file.size())) || !file.readAll(text, allowance.bytesLeft())) {
        allowance.end();
        return {};
    }
    allowance.take(text.size());
    return text;
}

// The reading of the source; with an allowance, cut short once the allowance has ended.
BlockSourceReading readPorts(BlockLanguage language, const std::string& path, const std::string& projectFolder,
                             const std::shared_ptr<ReadingAllowance>& allowance) {
    BlockSourceReading reading;
    reading.files =
        SourceFingerprint(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
    try {
        // Each file is looked at before it is read: a change while it is read then shows as a changed stamp.
        reading.files.add(path);
        const IncludeReader includes = includesBeside(
            path, projectFolder, [&files = reading.files](const std::string& looked) { files.add(looked); }, allowance);
        std::string source = allowance ? readSourceWithin(path, *allowance) : readBlockSource(path);
        if (allowance && allowance->hasEnded()) {
            return reading;
        }
        if (language == BlockLanguage::Verilog) {
            const VerilogParser parser(source, includes);
            reading.ports = parser.getPorts();
            reading.inputs = parser.getInputs().size();
            reading.outputs = parser.getOutputs().size();
            reading.inouts = parser.getInouts().size();
            reading.problems = parser.getProblems();
            reading.warnings = parser.getWarnings();
        } else {
            const CParser parser(source, includes);
            reading.ports = parser.getPorts();
            reading.inputs = parser.getInputs().size();
            reading.outputs = parser.getOutputs().size();
            reading.problems = parser.getProblems();
        }
    } catch (const std::exception& e) {
        reading.failure = system_error_text::textOf(e);
    }
    return reading;
}

} // namespace

BlockSourceReading readBlockSourcePorts(BlockLanguage language, const std::string& path,
                                        const std::string& projectFolder) {
    return readPorts(language, path, projectFolder, nullptr);
}

std::optional<BlockSourceReading> readBlockSourcePortsWithin(BlockLanguage language, const std::string& path,
                                                             const std::string& projectFolder, std::size_t allowance,
                                                             std::optional<std::chrono::nanoseconds> time) {
    const auto bound =
        time ? std::make_shared<ReadingAllowance>(allowance, *time) : std::make_shared<ReadingAllowance>(allowance);
    BlockSourceReading reading = readPorts(language, path, projectFolder, bound);
    if (bound->hasEnded()) {
        return std::nullopt;
    }
    return reading;
}

} // namespace ostrel
