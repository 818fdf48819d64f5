// C block sources: the ports declared by the block's enumerations.

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/sources/IncludedFile.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/c/CConditionals.h"
#include "model/sources/c/CPortParser.h"
#include "model/sources/c/CSourceText.h"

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

// The ports a parser gives are its inputs and outputs, each named and analog or digital; a source refused gives none.
void checkPorts(const ostrel::CParser& parser) {
    if (parser.getPorts().size() != parser.getInputs().size() + parser.getOutputs().size()) {
        ostrel_fuzz::fail("the ports are not the inputs and outputs");
    }
    if (!parser.getProblems().empty() && !parser.getPorts().empty()) {
        ostrel_fuzz::fail("a source refused gives ports");
    }
    for (const ostrel::Port& port : parser.getPorts()) {
        if (port.name.empty()) {
            ostrel_fuzz::fail("a port without a name");
        }
        if (port.width != 1 && port.width != 32) {
            ostrel_fuzz::fail("a port neither digital nor analog");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    const std::string source(reinterpret_cast<const char*>(data), size);
    try {
        const ostrel::CParser parser(source);
        checkPorts(parser);
        // A source refused names one of its own lines, unless it holds no port enumeration at all.
        const std::string problem = parser.getProblems().empty() ? std::string() : parser.getProblems().front();
        if (!problem.empty() && problem != ostrel::CParser::kNoPortEnumeration) {
            const std::size_t lines = 1 + static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) +
                                      static_cast<std::size_t>(std::count(source.begin(), source.end(), '\r'));
            std::size_t line = 0;
            if (std::sscanf(problem.c_str(), "Line %zu: ", &line) != 1 || line == 0 || line > lines) {
                ostrel_fuzz::fail("a problem that names no line of the source");
            }
        }
        // Every file it includes in quotes is the source itself: nesting, repeats and the bounds of reading them.
        const ostrel::CParser includingItself(source, [&source](std::string_view name, std::string_view) {
            return ostrel::IncludedFile{std::string(name), source, {}};
        });
        checkPorts(includingItself);
        using ostrel::source_scan::Quotes;
        const std::string literals = ostrel::source_scan::blankLiteralContents(source, Quotes::DoubleAndSingle);
        checkBlanking(source, literals);
        // The lines a compiler leaves out, and directive lines, are blanked in the spliced, comment-free text.
        const ostrel::c_source::CompiledLines compiled = ostrel::c_source::compiledLines(source);
        if (compiled.problem.empty()) {
            checkBlanking(ostrel::c_source::cleanText(source).text, compiled.text);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
