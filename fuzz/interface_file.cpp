// The build's interface description ("interface.yml"): signals and parameters with their register addresses.

#include "fuzz/FuzzSupport.h"
#include "model/files/build/ProjectInterfaceParser.h"
#include "model/resources/ProjectInterface.h"

// Parses the bytes once from the shared in-memory file, with no write-back; a refusal passes, and
// a result of another resource type aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    ProjectInterfaceParser parser;
    try {
        std::ifstream stream(ostrel_fuzz::inputFile().write(data, size), std::ios::binary);
        std::unique_ptr<Resource> parsed = parser.read(stream, size).take();
        // Null means the reader refused, so the type is checked just for a real result.
        if (parsed && dynamic_cast<ProjectInterface*>(parsed.get()) == nullptr) {
            ostrel_fuzz::fail("the interface reader made another kind of document");
        }
    } catch (const std::exception&) {
    }
    return 0;
}
