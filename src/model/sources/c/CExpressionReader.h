#pragma once

#include <cstddef>
#include <string>

#include "model/sources/c/CConstants.h"
#include "model/sources/c/CTokens.h"

// The one reader of C's expressions, as enumerator values and #if conditions write them: the grammar, read by
// recursive descent, over a hook that gives the tokens and what they are worth.
namespace ostrel::c_source {

// Expressions nested deeper than this are not read, for the reading recurses once per level: each parenthesis, each
// operand of a unary operator, a cast or sizeof, each branch of ?:, each array bound of a type name and each right
// operand of a binary operator that binds tighter than the one before it is one level.
inline constexpr int kMaxExpressionDepth = 200;

// Where an operand stands.
struct Place {
    bool live = true;         // its value counts: not in an operand that &&, || or ?: leave out
    bool unevaluated = false; // under sizeof, which takes only its operand's type
    bool behindCast = false;  // right behind a cast to a type name
};

// What the reading expected where a token stands that cannot.
enum class Expected { End, Colon, ClosingParenthesis, ClosingBracket };

// What differs between the uses of the reader: where the tokens come from, what C's keywords, names and constants are,
// how the operators evaluate, and how a misplaced token is told. It keeps the reading's first problem.
class ExpressionHook {
public:
    virtual ~ExpressionHook() = default;

    // The token `ahead` of the current one (0: the current one), or null past the end.
    virtual const Token* peek(std::size_t ahead = 0) const = 0;
    // The token read last, or null before the first.
    virtual const Token* previous() const = 0;
    // Moves to the next token; at the end, stays there.
    virtual void advance() = 0;

    // Whether sizeof, _Alignof and casts to type names are read: the preprocessor reads every word as a name. Their
    // value is not known here, so a reader of keywords checks an expression's form only.
    virtual bool readsKeywords() const = 0;
    // Reads the operand at the current token, which is no operator, parenthesis nor keyword the reader reads: a name
    // or a constant, with what belongs to it (adjacent strings are one); or fails. Moves past it.
    virtual IntegerValue leaf(Place place) = 0;
    virtual IntegerValue unary(const Token& op, IntegerValue operand) = 0;
    virtual IntegerValue binary(const Token& op, IntegerValue left, IntegerValue right, bool live) = 0;

    // Why the current token cannot stand where the reading expected `expected`.
    virtual std::string misplaced(Expected expected) const = 0;
    // Why the expression ends where an operand should stand behind `previous` (null when nothing was read).
    virtual std::string noOperandAfter(const Token* previous) const = 0;

    // The first problem of the reading; empty while there is none.
    const std::string& problem() const { return problem_; }
    bool failed() const { return !problem_.empty(); }
    void fail(std::string why) {
        if (problem_.empty()) {
            problem_ = std::move(why);
        }
    }

private:
    std::string problem_;
};

// Reads the hook's tokens, to their end, as one expression of C: a conditional expression, or with `commas` one of
// conditional expressions joined by commas (the value of the last). Its value, where the hook evaluates; the problem,
// when the tokens are not one expression, is the hook's.
IntegerValue readExpression(ExpressionHook& hook, bool commas);

} // namespace ostrel::c_source
