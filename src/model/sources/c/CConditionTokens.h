#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/sources/c/CMacros.h"

namespace ostrel::c_source {

// The tokens of an #if or #elif condition with its macros replaced by their texts and "defined" by its value, read one
// by one.
class ConditionTokens {
public:
    ConditionTokens(std::string_view line, std::size_t origin, const MacroLookup& macros, ExpansionBudget& budget)
        : macros(macros), expander(line, origin, macros, budget) {}

    // The next token, or nothing at the end or with a problem. `undefinedName` says which name, if any, the token
    // stands for without a macro: a name no macro stands for, or the operand of "defined" when it is 0.
    std::optional<Token> next();

    std::string problem;
    std::string_view undefinedName;

private:
    // After "defined": "NAME" or "( NAME )", whose macro is not expanded.
    std::optional<Token> readDefined();

    const MacroLookup& macros;
    MacroExpander expander;
};

} // namespace ostrel::c_source
