#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Constant expressions of Verilog module headers (parameter values and range bounds), read as the language sizes and
// evaluates them: operator precedence and associativity, sized, based and underscored literals, signed and unsigned
// arithmetic at the expression's bit width, $clog2, and names of earlier parameters. What cannot be evaluated (an
// unknown name, a macro not defined in the file, x or z bits, a division by zero, real numbers, other system
// functions, concatenations, selects) is not given a value: the result says why instead.
namespace ostrel::verilog {

// The used bits of a constant `width` bits wide.
inline uint64_t bitMask(int width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// A constant's bits as Verilog sizes them. Only the low `width` bits are used; the others are zero.
struct Constant {
    uint64_t bits = 0;
    int width = 32; // 1 to 64
    bool isSigned = true;

    // The bits as a two's-complement integer: sign-extended from `width` when signed.
    int64_t asSigned() const;
};

// A constant, or why there is none.
struct Evaluation {
    std::optional<Constant> value;
    std::string problem;     // empty when there is a value
    bool undeclared = false; // what is missing is a name the file does not declare, which a file it includes may

    static Evaluation of(Constant constant) { return {constant, {}, false}; }
    static Evaluation failed(std::string why, bool undeclared = false) {
        return {std::nullopt, std::move(why), undeclared};
    }
};

// What the names in an expression stand for: the parameters read so far (each a constant, or why it has none), and
// why the preprocessor left a macro of the file unexpanded (it takes arguments, or refers to itself); a macro left
// without such a reason is not defined in the file. A name or macro this scope does not know is looked up in the
// scope around it, where there is one: a module's parameters lie inside the constants of its file and its packages.
struct ConstantScope {
    std::unordered_map<std::string, Evaluation> parameters;
    std::unordered_map<std::string, std::string> macroProblems;
    const ConstantScope* outer = nullptr;

    // The constant a name ("W", or "p::W" of a package) stands for; nothing when no scope declares it.
    const Evaluation* find(const std::string& name) const;
    // Why the macro was left unexpanded; nothing when it is not defined in the file.
    const std::string* macroProblem(const std::string& name) const;
};

// Expressions nested deeper than this are not evaluated (the evaluation recurses over the nesting).
inline constexpr int kMaxExpressionDepth = 200;

// Evaluates `text` as one constant expression. Its width is its own, or `contextWidth` when that is larger, as for the
// right-hand side of an assignment to a value of that width.
Evaluation evaluate(std::string_view text, const ConstantScope& scope, int contextWidth = 0);

// The value as a plain integer, as a range bound uses it; nothing when it does not fit a signed 64-bit integer.
std::optional<int64_t> integerOf(const Constant& constant);

// The number of bits of a range, or why it cannot be told.
struct RangeWidth {
    std::optional<int64_t> width;
    std::string problem;     // empty when there is a width
    bool undeclared = false; // as for Evaluation
};

// The width of a range "msb:lsb", given without its brackets: one more than the distance of its two bounds, each a
// constant expression (a colon inside a bound's ?: is the bound's). A text without such a colon is one index, one bit
// wide.
RangeWidth rangeWidth(std::string_view text, const ConstantScope& scope);

} // namespace ostrel::verilog
