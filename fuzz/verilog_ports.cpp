// Verilog block sources: the module's name and its ports, the files they include, and the constant expressions of
// their widths.

#include <algorithm>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/sources/verilog/VerilogExpression.h"
#include "model/sources/verilog/VerilogPortParser.h"
#include "model/sources/verilog/VerilogPreprocessor.h"

namespace {

// The input read as one expression too, where every byte reaches the evaluator: a value it gives has a width it can
// hold, and a refusal says why.
void checkExpression(const std::string& text) {
    const ostrel::verilog::ConstantScope scope;
    const ostrel::verilog::Evaluation evaluation =
        ostrel::verilog::evaluate(text, scope, static_cast<int>(text.size() % 70));
    if (evaluation.value) {
        const int width = evaluation.value->width;
        if (width < 1 || width > 64 || (width < 64 && (evaluation.value->bits >> width) != 0)) {
            ostrel_fuzz::fail("a value with bits beyond its width");
        }
    } else if (evaluation.problem.empty()) {
        ostrel_fuzz::fail("an expression refused without a reason");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    const std::string source(reinterpret_cast<const char*>(data), size);
    try {
        // Every `include reads the input again: the nesting, cycles and bounds of included files get the fuzzer's
        // bytes.
        const ostrel::verilog::IncludeReader itself = [&](std::string_view name, std::string_view) {
            ostrel::verilog::IncludedFile file;
            file.path = std::string(name);
            file.text = source;
            return file;
        };
        const ostrel::VerilogParser parser(source, itself);
        for (const std::string& problem : parser.getProblems()) {
            if (problem.empty()) {
                ostrel_fuzz::fail("a problem without a text");
            }
        }
        const std::size_t byDirection =
            parser.getInputs().size() + parser.getOutputs().size() + parser.getInouts().size();
        if (parser.getPorts().size() != byDirection) {
            ostrel_fuzz::fail("the ports are not the inputs, outputs and inouts");
        }
        const std::vector<ostrel::PortWarning> warnings = parser.getWarnings();
        std::size_t unread = 0;
        for (const ostrel::Port& port : parser.getPorts()) {
            if (port.name.empty()) {
                ostrel_fuzz::fail("a port without a name");
            }
            if (port.width < 0) {
                ostrel_fuzz::fail("a port of a negative width");
            }
            unread += port.width == 0 ? 1 : 0;
        }
        // A port without a width is one the parser warns of, each once, in order, as far as warnings are listed.
        if (std::min(unread, ostrel::VerilogParser::kMaxWarnings) != warnings.size()) {
            ostrel_fuzz::fail("ports without a width and warnings do not pair up");
        }
        for (const ostrel::PortWarning& warning : warnings) {
            if (warning.text.empty()) {
                ostrel_fuzz::fail("a warning without a reason");
            }
        }
        if (ostrel::verilog::preprocess(source).text.size() > source.size() + (std::size_t{1} << 20)) {
            ostrel_fuzz::fail("macro expansion outgrew its allowance");
        }
        checkExpression(source);
    } catch (const std::exception&) {
    }
    return 0;
}
