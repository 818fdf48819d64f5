// C block sources: the ports declared by the block's enumerations.

#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/sources/CPortParser.h"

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
        }
    } catch (const std::exception&) {
    }
    return 0;
}
