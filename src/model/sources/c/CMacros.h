#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/sources/ReadingAllowance.h"
#include "model/sources/c/CTokens.h"

// The macros of a C source and the replacement of their names by their texts.
namespace ostrel::c_source {

// A macro the source defines with #define, or one the language predefines.
struct Macro {
    bool takesArguments = false; // NAME(...) without a blank before the parenthesis
    std::string_view body;       // the text it stands for (behind its parameters when it takes arguments)
    bool isLine = false;         // __LINE__ as predefined: the number of the line its use stands on
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using Macros = std::unordered_map<std::string, Macro, NameHash, std::equal_to<>>;

// The macros defined at each place of a text read from top to bottom: what #define and #undef changed, and where.
class MacroHistory {
public:
    void define(std::string_view name, std::size_t at, const Macro& macro) { changes(name).push_back({at, macro}); }
    void undefine(std::string_view name, std::size_t at) { changes(name).push_back({at, std::nullopt}); }
    // The macro `name` stands for at `at`, or null. The changes of a name must come in ascending places.
    const Macro* find(std::string_view name, std::size_t at) const;

private:
    struct Change {
        std::size_t at;
        std::optional<Macro> macro;
    };
    std::vector<Change>& changes(std::string_view name);

    std::unordered_map<std::string, std::vector<Change>, NameHash, std::equal_to<>> changes_;
};

// A token of a text after its macros are replaced by their texts.
struct ExpandedToken {
    Token token;
    std::size_t at = 0;     // where it is written, or where the use of the macro whose text brings it is written
    std::string_view macro; // the outermost macro whose text brings it; empty for a token as written
    bool call = false;      // the name of a macro that takes arguments, followed by "(": such a use is not expanded
};

// What the expansions of a source's macros may still read: a count of tokens; and, where the reading has to be quick,
// its allowance, from which every token that a macro's text brings takes its bytes and a blank as well, since the
// reading makes it as though it were written there.
struct ExpansionBudget {
    std::size_t tokens = 0;
    ReadingAllowance* allowance = nullptr;
};

// The macro that `name`, used at `at`, stands for; nothing when none. A macro's text must outlive its expansion.
using MacroLookup = std::function<std::optional<Macro>(std::string_view name, std::size_t at)>;

// Reads a text as tokens and replaces every name of a macro that takes no arguments by the macro's text, itself read
// the same way, except inside the macro's own expansion, as the C preprocessor does. A name of a macro that takes
// arguments comes as it is, marked as a call when "(" follows it; its arguments are left to the caller.
// Each token read takes one from `budget`, and each that a macro's text brings takes from its allowance too; when
// either has no room left, reading stops with a problem, so that macros that expand into each other many times over
// cannot stall the reading.
class MacroExpander {
public:
    // `text` stands at `origin` in the places that `lookup` is asked about.
    MacroExpander(std::string_view text, std::size_t origin, MacroLookup lookup, ExpansionBudget& budget);

    // The next token with macros replaced, or nothing at the end or with a problem.
    std::optional<ExpandedToken> next();
    // The next token as it stands, macros left as they are.
    std::optional<ExpandedToken> raw();

    std::string problem; // empty unless the budget or its allowance ran out

private:
    struct Frame {
        TokenReader reader;
        std::optional<Token> ahead;
        std::string_view macro; // empty for the text itself
    };
    std::optional<Token> peek();

    std::string_view text_;
    std::size_t origin_;
    MacroLookup lookup_;
    ExpansionBudget& budget_;
    std::vector<Frame> frames_;
    std::unordered_set<std::string_view> active_; // the macros being expanded
    std::size_t useAt_ = 0;                       // where the last token of the text itself stands
};

} // namespace ostrel::c_source
