// Log set-ups (signal map YAML): read, write, read again.

#include "fuzz/FuzzSupport.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "model/files/signalmaps/StudioLogSetupSerializer.h"

// Builds a parser and serializer per input; the one parser serves both reads, so state left from
// the first could surface as a mismatch in the second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StudioLogSetupParser parser;
    StudioLogSetupSerializer serializer;
    ostrel_fuzz::checkReadWriteRead([&](std::ifstream& s, std::uint64_t n) { return parser.read(s, n).take(); },
                                    serializer, data, size);
    return 0;
}
