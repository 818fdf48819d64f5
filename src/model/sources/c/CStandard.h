#pragma once

#include <string_view>
#include <vector>

// What the C17 language and its library say about names, as far as a reader of a source without its compiler can know.
namespace ostrel::c_source {

// A macro that every C17 compiler predefines with the same meaning.
struct PredefinedMacro {
    std::string_view name;
    std::string_view body; // empty for __LINE__, which stands for the number of its line
};

// __STDC__ 1, __STDC_VERSION__ 201710L, __STDC_HOSTED__ 1, __LINE__, and the strings __FILE__, __DATE__ and __TIME__
// (whose contents matter nowhere here: a string is no value of a condition, and holds no port).
const std::vector<PredefinedMacro>& predefinedMacros();

// Whether a C compiler never defines the name: __cplusplus.
bool isNeverPredefined(std::string_view name);

// Whether the name is reserved to the compiler and its library for any use: two underscores, or one and a capital
// letter, at its start. The compiler may define such a name, and what it stands for depends on the compiler.
bool isReservedName(std::string_view name);

// Whether the header (as written between the angle brackets) is one of the C17 library's.
bool isStandardHeader(std::string_view header);

// Whether the standard header defines, or reserves for a macro of its own, the name; for a header that is not a
// standard one, whether any standard header does (it may include them).
bool headerMayDefine(std::string_view header, std::string_view name);

} // namespace ostrel::c_source
