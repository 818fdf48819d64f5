#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text macros of Verilog: a `define's formal arguments, and a macro's text with the actual arguments put in.
namespace ostrel::verilog {

struct Formal {
    std::string name;
    std::optional<std::string> fallback; // the default, where it has one
};

struct Macro {
    std::string body;
    bool takesArguments = false;
    std::vector<Formal> formals;
    std::string problem; // why it cannot be used: its formal arguments are not read
};

// Whether c may start a name, and stand in one after its start.
bool isMacroNameStart(char c);
bool isMacroNameChar(char c);
// Past the name that starts at `from`.
std::size_t skipMacroName(std::string_view text, std::size_t from);

// The text without the white space around it.
std::string_view trimmed(std::string_view text);

// Past the parenthesis that closes the one at `open`, counting parentheses, brackets and braces; npos when it is not
// closed.
std::size_t pastClosingParenthesis(std::string_view text, std::size_t open);

// The text between two parentheses split at its commas outside parentheses, brackets and braces.
std::vector<std::string_view> splitArguments(std::string_view inside);

// The formal arguments "a, b = 4" of a `define; nothing when one of them is no name.
std::optional<std::vector<Formal>> readFormals(std::string_view inside);

// The macro's text with `actuals` (one for each formal argument) put in for its formal arguments, which are whole names
// outside macro uses, also where `` joins them to the text beside them ("in_``x"); every `` is taken away, so that the
// text on its two sides becomes one.
std::string substitute(const Macro& macro, const std::vector<std::string_view>& actuals);

} // namespace ostrel::verilog
