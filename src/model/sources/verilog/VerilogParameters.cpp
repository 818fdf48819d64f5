/*
 * Turns a parameter list into entries of a constant scope, going through its comma-separated
 * pieces from left to right. For each piece, readParameterList either has readType read a new type
 * or keeps the one in force, then valueOf evaluates the text behind '=' and fits the result to
 * that type. Each result is entered before the next piece is read, so the order of the pieces
 * matters. Failures are stored as entries with their reason and do not end the reading.
 */
#include "model/sources/verilog/VerilogParameters.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

using source_scan::skipSpace;

// The type a declaration gives its parameters.
struct ParameterType {
    int width = 0; // 0: the value's own
    // Stays empty where no type word, signing word or range settles it; valueOf then keeps the
    // signedness of the evaluated value.
    std::optional<bool> isSigned;
    std::string problem;     // why such parameters have no value
    bool undeclared = false; // the problem is a name the file does not declare (see Evaluation)
};

// The width and signedness a type word stands for by itself. A signing word behind it overrides
// the signedness, and a range replaces the width.
struct DataType {
    std::string_view word;
    int width;
    bool isSigned;
};

constexpr std::array<DataType, 9> kDataTypes = {{
    {"integer", 32, true},
    {"int", 32, true},
    {"shortint", 16, true},
    {"longint", 64, true},
    {"byte", 8, true},
    {"time", 64, false},
    {"bit", 1, false},
    {"logic", 1, false},
    {"reg", 1, false},
}};
// Words that give a parameter a problem instead of a width; "type" is among them because its
// parameters hold no number.
constexpr std::array<std::string_view, 4> kRealTypes = {"real", "realtime", "shortreal", "type"};

std::string_view wordAt(std::string_view text, std::size_t at) {
    return text.substr(at, source_scan::skipWord(text, at) - at);
}

// Accepts "[" as well, because a declaration may begin with a range alone; the caller passes that
// single character when no word stands there.
bool isTypeWord(std::string_view word) {
    for (const DataType& type : kDataTypes) {
        if (type.word == word) {
            return true;
        }
    }
    return std::find(kRealTypes.begin(), kRealTypes.end(), word) != kRealTypes.end() || word == "signed" ||
           word == "unsigned" || word == "[";
}

// Past the "]" that closes the "[" at `open`, or npos.
std::size_t pastBracket(std::string_view text, std::size_t open) {
    // Counts nested brackets, so the range "[W[1]:0]" ends at its last bracket and not behind the
    // 1.
    int64_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        depth += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
        if (depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Reads "[type] [signed|unsigned] [range]" at `pos`, and moves `pos` past it.
ParameterType readType(std::string_view piece, std::size_t& pos, const ConstantScope& scope) {
    ParameterType type;
    pos = skipSpace(piece, pos);
    const std::string_view word = wordAt(piece, pos);
    if (std::find(kRealTypes.begin(), kRealTypes.end(), word) != kRealTypes.end()) {
        type.problem = word == "type" ? "it is a type" : "real values are not read";
        // The position still moves past the word, so that the caller finds the name and enters it
        // with this problem.
        pos += word.size();
        return type;
    }
    for (const DataType& data : kDataTypes) {
        if (data.word == word) {
            type.width = data.width;
            type.isSigned = data.isSigned;
            pos += word.size();
            break;
        }
    }
    pos = skipSpace(piece, pos);
    if (const std::string_view signing = wordAt(piece, pos); signing == "signed" || signing == "unsigned") {
        type.isSigned = signing == "signed";
        pos = skipSpace(piece, pos + signing.size());
    }
    if (pos < piece.size() && piece[pos] == '[') {
        const std::size_t end = pastBracket(piece, pos);
        if (end == std::string_view::npos) {
            type.problem = "its range is not closed";
            return type;
        }
        const RangeWidth range = rangeWidth(piece.substr(pos + 1, end - pos - 2), scope);
        if (!range.width) {
            type.problem = "its range: " + range.problem;
            type.undeclared = range.undeclared;
        } else if (*range.width > 64) {
            type.problem = "values wider than 64 bits are not read";
        }
        // The limit is tested before the cast, so the width fits an int. A width of 0 left by a
        // failed range is not used, as valueOf returns the problem first.
        type.width = range.width && *range.width <= 64 ? static_cast<int>(*range.width) : 0;
        // A range without a type or signing word makes the parameter unsigned, whatever the
        // signedness of its value.
        type.isSigned = type.isSigned.value_or(false);
        pos = skipSpace(piece, end);
        // Further ranges are passed over, not evaluated, so that the name behind them is still
        // reached and entered with the problem.
        while (pos < piece.size() && piece[pos] == '[') {
            type.problem = "more than one range is not read";
            const std::size_t past = pastBracket(piece, pos);
            pos = past == std::string_view::npos ? piece.size() : skipSpace(piece, past);
        }
    }
    return type;
}

// The value of "name = value" as a parameter of the given type holds it.
Evaluation valueOf(std::string_view text, const ParameterType& type, const ConstantScope& scope) {
    if (!type.problem.empty()) {
        return Evaluation::failed(type.problem, type.undeclared);
    }
    Evaluation value = evaluate(text, scope, type.width);
    if (value.value) {
        Constant& constant = *value.value;
        if (type.width != 0) {
            constant.width = type.width;
            // Drops the bits above the declared width: for "[3:0]", a value of 20 (binary 10100)
            // becomes 4.
            constant.bits &= bitMask(type.width);
        }
        // Applies without a width too: "signed" alone changes the signedness and leaves the value
        // its own width.
        constant.isSigned = type.isSigned.value_or(constant.isSigned);
    }
    return value;
}

} // namespace

void readParameterList(std::string_view text, ConstantScope& scope) {
    // Lives across the pieces: in "parameter [3:0] A = 2, B = 3, parameter C = 4", B takes A's
    // range, while the keyword before C starts a fresh type without one.
    ParameterType type;
    for (const std::string_view piece : source_scan::splitAtOuterCommas(text, source_scan::Backslash::Plain)) {
        std::size_t pos = skipSpace(piece, 0);
        const std::string_view keyword = wordAt(piece, pos);
        if (keyword == "parameter" || keyword == "localparam") {
            pos += keyword.size();
            type = readType(piece, pos, scope);
        } else if (isTypeWord(keyword.empty() ? piece.substr(pos, 1) : keyword)) {
            type = readType(piece, pos, scope);
        }
        pos = skipSpace(piece, pos);
        const std::string_view name = wordAt(piece, pos);
        if (name.empty()) {
            // An empty piece between commas adds no entry and leaves the type in force for the
            // next.
            continue;
        }
        pos = skipSpace(piece, pos + name.size());
        Evaluation value =
            pos < piece.size() && piece[pos] == '='
                ? valueOf(piece.substr(pos + 1), type, scope)
                : Evaluation::failed(pos < piece.size() ? "its declaration is not read" : "it has no value");
        const auto [entry, added] = scope.parameters.try_emplace(std::string(name), std::move(value));
        if (!added) {
            // The repeat replaces the first value too, so later pieces find the failure under this
            // name; values already computed from the first one stay.
            entry->second = Evaluation::failed("it is declared twice");
        }
    }
}

} // namespace ostrel::verilog
