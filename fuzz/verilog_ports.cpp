// Verilog block sources: the module's name and its ports.

#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/sources/VerilogPortParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    const std::string source(reinterpret_cast<const char*>(data), size);
    try {
        const ostrel::VerilogParser parser(source);
        const std::size_t byDirection =
            parser.getInputs().size() + parser.getOutputs().size() + parser.getInouts().size();
        if (parser.getPorts().size() != byDirection) {
            ostrel_fuzz::fail("the ports are not the inputs, outputs and inouts");
        }
        for (const ostrel::Port& port : parser.getPorts()) {
            if (port.name.empty()) {
                ostrel_fuzz::fail("a port without a name");
            }
            if (port.width < 1) {
                ostrel_fuzz::fail("a port narrower than one bit");
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
