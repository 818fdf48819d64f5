// Signal logs ("oslog", binary): the reader, then every sample it says it holds is read back.

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    StudioLogParser parser;
    std::unique_ptr<Resource> parsed;
    try {
        std::ifstream stream(ostrel_fuzz::inputFile().write(data, size), std::ios::binary);
        parsed = parser.read(stream, size).take();
    } catch (const std::exception&) {
        return 0;
    }
    const auto* log = dynamic_cast<const Log*>(parsed.get());
    if (log == nullptr) {
        return 0;
    }
    // The columns are views into one block: touching every value lets the address checker see a view too long.
    double sum = 0.0;
    for (const LogSignal& signal : log->signals) {
        if (signal.times.size() != signal.values.size()) {
            ostrel_fuzz::fail("a signal has times and values of different lengths");
        }
        for (std::size_t i = 0; i < signal.values.size(); ++i) {
            sum += signal.times[i] + signal.values[i];
        }
        // Samples come as whole bytes of the file: a signal cannot hold more than the file's size in values.
        if (signal.values.size() > size / 8) {
            ostrel_fuzz::fail("more samples than the file has bytes for");
        }
    }
    volatile double keep = sum;
    (void)keep;
    return 0;
}
