// Run configurations (signal map YAML): read, write, read again.

#include "fuzz/FuzzSupport.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioConfigurationSerializer.h"

// Input the parser refuses, by exception or null, ends the run quietly; accepted input must
// serialize to bytes that parse again and serialize identically, or the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StudioConfigurationParser parser;
    StudioConfigurationSerializer serializer;
    ostrel_fuzz::checkReadWriteRead([&](std::ifstream& s, std::uint64_t n) { return parser.read(s, n).take(); },
                                    serializer, data, size);
    return 0;
}
