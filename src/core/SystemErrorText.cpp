#include "core/SystemErrorText.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace ostrel::system_error_text {

namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string reasonOf(int errorNumber) {
    const locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return "system error " + std::to_string(errorNumber);
    }
    return strerror_l(errorNumber, locale);
}

std::string reasonOf(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        return reasonOf(code.value());
    }
    return code.message();
}

std::string textOf(const std::exception& error) {
    std::string text = error.what();
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (system == nullptr) {
        return text;
    }
    // The reason was put into the text in the locale's words when the exception was made: after a colon, and for a
    // filesystem_error before the paths in brackets (which may hold the same words themselves).
    const std::string local = system->code().message();
    const std::string english = reasonOf(system->code());
    if (local.empty() || local == english) {
        return text;
    }
    std::size_t at = text.find(": " + local + " [");
    if (at == std::string::npos && text.size() >= local.size() + 2 &&
        text.compare(text.size() - local.size() - 2, std::string::npos, ": " + local) == 0) {
        at = text.size() - local.size() - 2;
    }
    if (at != std::string::npos) {
        text.replace(at + 2, local.size(), english);
    }
    return text;
}

} // namespace ostrel::system_error_text
