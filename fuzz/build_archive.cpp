// The build service's result archive (zip): the unpacker with the two files the studio asks for.

#include "compile/service/ZipFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    const std::string& path = ostrel_fuzz::inputFile().write(data, size);
    // Small limits, so that a bomb is refused within a run as it would be at full size.
    constexpr std::size_t kMaxEntry = 1 << 20;
    constexpr std::size_t kMaxTotal = 2 << 20;
    try {
        const auto files = ZipFile::extractFiles(path, {"Ostrel.bin", "interface.yml"}, kMaxEntry, kMaxTotal);
        std::size_t total = 0;
        for (const auto& [name, content] : files) {
            if (name != "Ostrel.bin" && name != "interface.yml") {
                ostrel_fuzz::fail("an entry that was not asked for");
            }
            if (content.size() > kMaxEntry) {
                ostrel_fuzz::fail("an entry over the size limit");
            }
            total += content.size();
        }
        if (total > kMaxTotal) {
            ostrel_fuzz::fail("an archive over the total limit");
        }
    } catch (const ZipFile::Error&) {
    } catch (const std::exception&) {
    }
    return 0;
}
