#pragma once

#include <string>

struct ProjectSpec;

// How the configuration tab reads, keeps and shows the value of a writable signal.
namespace ostrel_algo {

// The verdict of a signal's typed parameter on a value text.
struct SignalValueCheck {
    // The signal is in the project's last build.
    bool known = false;
    // The parameter took the text; `text` and `number` then hold the value as the parameter keeps it.
    bool ok = false;
    // What is stored in the document: the held value written so that it reads back to the same double. When the
    // text was refused (or the signal is unknown), the text as given.
    std::string text;
    double number = 0.0;
    // The parameter's message: why the text was refused, or a remark on an accepted one.
    std::string message;
};

// Passes the value through the parameter that the signal's type names (range and resolution of the kind applied).
SignalValueCheck checkSignalValue(const std::string& signal, const std::string& value, const ProjectSpec& spec);

// The value as the signal's parameter holds it, in full precision; the value unchanged when the signal is not in
// the build or its parameter refuses it, so that a refused text never turns into another number.
std::string sanitizeSignal(const std::string& signal, const std::string& value, const ProjectSpec& spec);

// The shortest text that reads back (as strtod reads it) to exactly this double: "1234", "0.004",
// "1.5000076295109483", "-2e-07".
std::string exactNumberText(double x);

// The engineering form shown in the table ("1.23e3", "0.50"). A negative number is never scaled: -1500 shows as
// "-1500.0".
std::string shownNumber(double x);

} // namespace ostrel_algo
