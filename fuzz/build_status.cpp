// The build service's status reply: a percentage or a word. The number reader is checked against the standard one.

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include "compile/service/CloudDesignImplementer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t value = 0;
    const bool read = CloudDesignImplementer::readStatusInteger(text, value);

    // Leading white space, an optional sign, then digits; what follows the digits is ignored.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            number.push_back('-');
        }
        ++i;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number.push_back(text[i++]);
    }
    std::int32_t expected = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), expected);
    const bool valid = error == std::errc() && end == number.data() + number.size() && !number.empty();
    if (read != valid || (read && value != expected)) {
        ostrel_fuzz::fail("a status number read differently from the standard reader");
    }
    return 0;
}
