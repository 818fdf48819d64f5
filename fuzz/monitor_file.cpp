// Dashboard documents (YAML): the reader with its item factory, then a write and a second read.

#include "fuzz/FuzzSupport.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MonitorItemsSpec catalogue;
    static MonitorItemFactory factory{&catalogue};
    StudioMonitorParser parser(&factory);
    StudioMonitorSerializer serializer;
    ostrel_fuzz::checkReadWriteRead([&](std::ifstream& s, std::uint64_t n) { return parser.read(s, n).take(); },
                                    serializer, data, size);
    return 0;
}
