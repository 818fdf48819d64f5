// C block sources: the ports declared by the block's enumerations.

#include <algorithm>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/sources/CConditionals.h"
#include "model/sources/CPortParser.h"
#include "model/sources/SourceScanning.h"

namespace {

// Blanking keeps every line break where it was, so that what is read stays on its line.
void checkBlanking(const std::string& before, const std::string& after) {
    if (after.size() != before.size()) {
        ostrel_fuzz::fail("blanking changed the length of the text");
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool lineBreak = before[i] == '\n' || before[i] == '\r';
        if (lineBreak ? after[i] != before[i] : (after[i] != before[i] && after[i] != ' ')) {
            ostrel_fuzz::fail("blanking did more than blank");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    const std::string source(reinterpret_cast<const char*>(data), size);
    try {
        const ostrel::CParser parser(source);
        if (parser.getPorts().size() != parser.getInputs().size() + parser.getOutputs().size()) {
            ostrel_fuzz::fail("the ports are not the inputs and outputs");
        }
        for (const ostrel::Port& port : parser.getPorts()) {
            if (port.name.empty()) {
                ostrel_fuzz::fail("a port without a name");
            }
            if (port.width != 1 && port.width != 32) {
                ostrel_fuzz::fail("a port neither digital nor analog");
            }
        }
        using ostrel::source_scan::Quotes;
        const std::string literals = ostrel::source_scan::blankLiteralContents(source, Quotes::DoubleAndSingle);
        checkBlanking(source, literals);
        checkBlanking(literals, ostrel::source_scan::blankExcludedConditionals(literals));
    } catch (const std::exception&) {
    }
    return 0;
}
