// The application configuration file (YAML, holds the build token): read, write, read again.

#include "fuzz/FuzzSupport.h"
#include "model/files/ApplicationConfigParser.h"
#include "model/files/ApplicationConfigSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ApplicationConfigParser parser;
    ApplicationConfigSerializer serializer;
    ostrel_fuzz::checkReadWriteRead([&](std::ifstream& s, std::uint64_t n) { return parser.read(s, n).take(); },
                                    serializer, data, size);
    return 0;
}
