// Circuit documents (".cir" YAML): the reader with its item factory, then a write and a second read.

#include "fuzz/FuzzSupport.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CircuitItemsSpec catalogue;
    static CircuitItemFactory factory{&catalogue};
    StudioCircuitParser parser(&factory);
    StudioCircuitSerializer serializer;
    ostrel_fuzz::checkReadWriteRead([&](std::ifstream& s, std::uint64_t n) { return parser.read(s, n).take(); },
                                    serializer, data, size);
    return 0;
}
