#pragma once

#include <string>
#include <string_view>

namespace ostrel::source_scan {

// Replaces by blanks, keeping line breaks, the lines of a C source that its conditional directives leave out whatever
// the compiler is told: a group under "#if 0" (or "#elif 0", or any whole number that is zero), and every group behind
// one that a non-zero number takes ("#if 1 ... #else ... #endif" leaves out the #else group). A condition that is not
// a plain number (a macro, #ifdef, #ifndef, an expression) may go either way, so its groups are kept. The directive
// lines of #if, #ifdef, #ifndef, #elif, #else and #endif become blanks too. Directive lines continue over a backslash
// at their end. Run it on text whose comments and literal contents are already blanks.
// The text is taken by value, so that a caller handing over its own text has it changed in place.
std::string blankExcludedConditionals(std::string text);

} // namespace ostrel::source_scan
