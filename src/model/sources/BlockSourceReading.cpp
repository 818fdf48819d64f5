#include "model/sources/BlockSourceReading.h"

#include <chrono>
#include <exception>

#include "core/SystemErrorText.h"
#include "model/sources/BlockSourceReader.h"
#include "model/sources/IncludedSourceReader.h"
#include "model/sources/c/CPortParser.h"

namespace ostrel {

BlockSourceReading readBlockSourcePorts(BlockLanguage language, const std::string& path,
                                        const std::string& projectFolder) {
    BlockSourceReading reading;
    reading.files =
        SourceFingerprint(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
    try {
        // Each file is looked at before it is read: a change while it is read then shows as a changed stamp.
        reading.files.add(path);
        const IncludeReader includes = includesBeside(
            path, projectFolder, [&files = reading.files](const std::string& looked) { files.add(looked); });
        if (language == BlockLanguage::Verilog) {
            const VerilogParser parser(readBlockSource(path), includes);
            reading.ports = parser.getPorts();
            reading.inputs = parser.getInputs().size();
            reading.outputs = parser.getOutputs().size();
            reading.inouts = parser.getInouts().size();
            reading.problems = parser.getProblems();
            reading.warnings = parser.getWarnings();
        } else {
            const CParser parser(readBlockSource(path), includes);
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

} // namespace ostrel
