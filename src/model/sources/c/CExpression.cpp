/*
 * Evaluates the condition of an #if in a single pass, without building a tree. ConditionTokens
 * draws macro-expanded tokens from MacroExpander and replaces each "defined" by 1 or 0;
 * ConditionParser holds one token at a time and computes values while it descends through the
 * precedence levels. A flag named live travels down with the calls, so that operands which do not
 * count are parsed for their form but cannot fail on their values. The first problem found is
 * kept, and it ends the loops and makes the condition false.
 */
#include "model/sources/c/CExpression.h"

#include <array>
#include <optional>

#include "model/sources/c/CConstants.h"

namespace ostrel::c_source {

namespace {

// "defined" is handed on as an ordinary number token, so the parser needs no case of its own for
// it.
constexpr Token kOne{TokenKind::Number, "1"};
constexpr Token kZero{TokenKind::Number, "0"};

std::string quoted(const Token& token) {
    return "'" + std::string(token.text) + "'";
}

// The tokens of a condition with its macros replaced by their texts and "defined" by its value, read one by one.
class ConditionTokens {
public:
    ConditionTokens(std::string_view line, std::size_t origin, const MacroLookup& macros, std::size_t& budget)
        : macros(macros), expander(line, origin, macros, budget) {}

    // The next token, or nothing at the end or with a problem. `undefinedName` says which name, if any, the token
    // stands for without a macro: a name no macro stands for, or the operand of "defined" when it is 0.
    std::optional<Token> next() {
        // Cleared for every token, as the name belongs only to the token returned by this call.
        undefinedName = {};
        const std::optional<ExpandedToken> token = expander.next();
        if (!expander.problem.empty()) {
            problem = expander.problem;
            return std::nullopt;
        }
        if (!token || token->token.kind != TokenKind::Identifier) {
            return token ? std::optional<Token>(token->token) : std::nullopt;
        }
        // A name marked as a call has no known value, so it becomes a problem instead of counting
        // as 0 like a plain name.
        if (token->call) {
            problem = std::string(token->token.text) + "(...) is not expanded here";
            return std::nullopt;
        }
        if (token->token.text == "defined") {
            return readDefined();
        }
        // The name is still returned as a token; the parser decides whether it may count as 0,
        // because only the parser knows whether its value matters.
        if (!macros(token->token.text, token->at)) {
            undefinedName = token->token.text;
        }
        return token->token;
    }

    std::string problem;
    std::string_view undefinedName;

private:
    // After "defined": "NAME" or "( NAME )", whose macro is not expanded.
    std::optional<Token> readDefined() {
        // Tokens are taken raw, because expansion would replace the very name that is asked about:
        // with X defined as 0, "defined X" has to give 1.
        std::optional<ExpandedToken> name = expander.raw();
        const bool parenthesised = name && name->token.is("(");
        if (parenthesised) {
            name = expander.raw();
        }
        if (!name || name->token.kind != TokenKind::Identifier) {
            // raw() also returns nothing when the expander has failed, and its own message then
            // says more than a missing name.
            problem = expander.problem.empty() ? "defined needs a macro name" : expander.problem;
            return std::nullopt;
        }
        if (parenthesised) {
            const std::optional<ExpandedToken> close = expander.raw();
            if (!close || !close->token.is(")")) {
                problem = expander.problem.empty() ? "missing ')' after defined" : expander.problem;
                return std::nullopt;
            }
        }
        if (macros(name->token.text, name->at)) {
            return kOne;
        }
        // A 0 from "defined" rests on the name being undefined just as a plain name does, so it is
        // put to the same check in operand().
        undefinedName = name->token.text;
        return kZero;
    }

    const MacroLookup& macros;
    MacroExpander expander;
};

// The binary operators of #if by their precedence, the loosest first; the comma and ?: are read on their own.
constexpr std::array<std::array<std::string_view, 4>, 10> kBinaryLevels = {{
    {"||"},
    {"&&"},
    {"|"},
    {"^"},
    {"&"},
    {"==", "!="},
    {"<", ">", "<=", ">="},
    {"<<", ">>"},
    {"+", "-"},
    {"*", "/", "%"},
}};
// One past the last binary level, where the descent in binary() ends and operands begin.
constexpr int kUnaryLevel = static_cast<int>(kBinaryLevels.size());

// The level of a binary operator token, or -1.
int binaryLevel(const Token& token) {
    if (token.kind != TokenKind::Punctuator) {
        return -1;
    }
    for (std::size_t level = 0; level < kBinaryLevels.size(); ++level) {
        for (std::string_view op : kBinaryLevels[level]) {
            // Levels with fewer than four operators are filled up with empty views, which must not
            // match.
            if (!op.empty() && token.text == op) {
                return static_cast<int>(level);
            }
        }
    }
    return -1;
}

bool isUnaryOperator(const Token& token) {
    return token.is("+") || token.is("-") || token.is("~") || token.is("!");
}

bool startsOperand(const Token& token) {
    return token.kind == TokenKind::Identifier || token.kind == TokenKind::Number ||
           token.kind == TokenKind::Character || token.is("(") || isUnaryOperator(token);
}

// Tokens C allows in #if besides operands: the operators and the punctuation of ?:, parentheses and the comma.
bool isConditionPunctuator(const Token& token) {
    return binaryLevel(token) >= 0 || isUnaryOperator(token) || token.is("(") || token.is(")") || token.is("?") ||
           token.is(":") || token.is(",");
}

// Comparisons and logical operators give a signed result whatever their operands were, so (1u ==
// 1u) > -1 compares as signed and holds.
IntegerValue truth(bool value) {
    return {value ? 1u : 0u, false};
}

// Shifts as the preprocessor does: a negative count shifts the other way, and a count of 64 or more leaves nothing
// but the sign of a negative signed value.
IntegerValue shift(IntegerValue value, IntegerValue count, bool left) {
    uint64_t distance = count.bits;
    if (count.isNegative()) {
        left = !left;
        // Two's complement negation on unsigned bits, which is defined even for the smallest
        // value: a count of -1 becomes 1, so 8 << -1 is 8 >> 1, which is 4.
        distance = ~count.bits + 1;
    }
    // Worked out after the direction may have been turned, since only a shift to the right copies
    // the sign.
    const bool fillWithOnes = !left && value.isNegative();
    // Handled apart because C++ leaves a shift of a 64-bit value by 64 or more undefined.
    if (distance >= 64) {
        value.bits = fillWithOnes ? ~uint64_t{0} : 0;
    } else if (left) {
        value.bits <<= distance;
    } else {
        // Inverting before and after brings in ones from the left: for -8 >> 1 the inverted bits
        // are 7, shifted 3, and inverted again -4.
        value.bits = fillWithOnes ? ~(~value.bits >> distance) : value.bits >> distance;
    }
    return value;
}

bool isLess(IntegerValue a, IntegerValue b, bool isUnsigned) {
    // With one unsigned operand both are compared as unsigned, so -1 < 0u is false: -1 has the
    // largest bit pattern.
    return isUnsigned ? a.bits < b.bits : static_cast<int64_t>(a.bits) < static_cast<int64_t>(b.bits);
}

class ConditionParser {
public:
    ConditionParser(ConditionTokens& tokens, const UnknownName& unknown) : tokens(tokens), unknown(unknown) {
        // Reads the first token at once: the methods below expect the current token to be loaded
        // already, and each leaves behind the first token it did not use.
        advance();
    }

    ConditionValue evaluate() {
        if (atEnd()) {
            fail("no condition");
            // When the very first token failed, problem already holds that reason, and "no
            // condition" does not replace it.
            return {false, problem, {}};
        }
        const IntegerValue value = comma(true);
        if (problem.empty() && !atEnd()) {
            // A complete expression was read but tokens remain, as in "1)", "1 : 2" or "1 2"; the
            // last is reported as a missing operator before '2'.
            fail(current->is(")") ? "')' without '('" : current->is(":") ? "':' without '?'" : unexpected(""));
        }
        return {problem.empty() && !value.isZero(), problem, unknownName};
    }

private:
    bool atEnd() const { return !current; }
    bool nextIs(std::string_view punctuator) const { return current && current->is(punctuator); }

    void advance() {
        previous = current;
        current = tokens.next();
        // Has to be fetched together with the token, as the next call to next() overwrites it.
        currentUndefined = tokens.undefinedName;
        if (!tokens.problem.empty()) {
            fail(tokens.problem);
        }
    }

    void fail(std::string why) {
        // Keeps the first reason, since later ones tend to follow from it. An empty text is
        // harmless, so the result of a constant reader can be passed in directly.
        if (problem.empty()) {
            problem = std::move(why);
        }
    }

    // Why the current token cannot stand there: `expected` unless the token says more.
    std::string unexpected(std::string expected) const {
        if (atEnd()) {
            return expected;
        }
        const Token& token = *current;
        // Checked before anything else: a token that no condition may contain, such as a string,
        // is the better explanation than the punctuation expected in its place.
        if (token.kind != TokenKind::Identifier && token.kind != TokenKind::Number &&
            token.kind != TokenKind::Character && !isConditionPunctuator(token)) {
            return quoted(token) + " is not valid in a condition";
        }
        if (startsOperand(token)) {
            return "missing operator before " + quoted(token);
        }
        return expected.empty() ? quoted(token) + " is not valid here" : expected;
    }

    // `live` is false inside an operand that && || or ?: leave out: it is read, but nothing in it is evaluated.
    IntegerValue comma(bool live) {
        IntegerValue value = conditional(live);
        while (problem.empty() && nextIs(",")) {
            advance();
            // The left value is dropped but was evaluated as live, so "1 / 0, 1" is still a
            // problem.
            value = conditional(live);
        }
        return value;
    }

    // Counts one level of nesting while it lives; past the deepest allowed, the condition has a problem.
    class Nesting {
    public:
        explicit Nesting(ConditionParser& parser) : parser(parser) {
            // Bounds the recursion and with it the stack. Both conditional() and unary() hold a
            // Nesting, so each pair of parentheses costs two levels. The count goes up even when
            // the limit is passed, because the destructor takes it back in either case; callers
            // must look at problem right after construction.
            if (++parser.depth > kMaxConditionDepth) {
                parser.fail("nested too deeply");
            }
        }
        ~Nesting() { --parser.depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ConditionParser& parser;
    };

    IntegerValue conditional(bool live) {
        const Nesting nesting(*this);
        if (!problem.empty()) {
            return {};
        }
        const IntegerValue condition = binary(0, live);
        if (!problem.empty() || !nextIs("?")) {
            return condition;
        }
        advance();
        // Both branches are always parsed, but only the chosen one is live. The middle allows a
        // comma, as if in parentheses, while the last branch calls conditional() again, so a ? b :
        // c ? d : e groups to the right.
        const IntegerValue whenTrue = comma(live && !condition.isZero());
        if (problem.empty() && !nextIs(":")) {
            fail(unexpected("'?' without ':'"));
        }
        if (!problem.empty()) {
            return {};
        }
        advance();
        const IntegerValue whenFalse = conditional(live && condition.isZero());
        IntegerValue result = condition.isZero() ? whenFalse : whenTrue;
        // The type comes from both branches, even the one not chosen: (1 ? -1 : 0u) > 0 holds,
        // because -1 becomes the largest unsigned value.
        result.isUnsigned = whenTrue.isUnsigned || whenFalse.isUnsigned;
        return result;
    }

    // Reads a chain of operators of one level, whose operands are expressions of the next tighter
    // level. Folding into left inside the loop groups to the left: 10 - 4 - 3 becomes 6 - 3, which
    // is 3.
    IntegerValue binary(int level, bool live) {
        if (level == kUnaryLevel) {
            return unary(live);
        }
        IntegerValue left = binary(level + 1, live);
        while (problem.empty() && !atEnd() && binaryLevel(*current) == level) {
            const std::string_view op = current->text;
            advance();
            // Caught here while the operator is known, so that "1 +" names the + in its message.
            if (atEnd()) {
                fail("'" + std::string(op) + "' has no right operand");
                return {};
            }
            if (op == "&&" || op == "||") {
                // Once the left side settles the result, the right side is read but not live: in
                // "0 && 1 / 0" the division raises no problem.
                const bool decided = op == "&&" ? left.isZero() : !left.isZero();
                const IntegerValue right = binary(level + 1, live && !decided);
                left = truth(op == "&&" ? !left.isZero() && !right.isZero() : !left.isZero() || !right.isZero());
                continue;
            }
            const IntegerValue right = binary(level + 1, live);
            left = apply(op, left, right, live);
        }
        return left;
    }

    IntegerValue apply(std::string_view op, IntegerValue a, IntegerValue b, bool live) {
        if (op == "<<" || op == ">>") {
            // Returns before the common type is formed, since a shift keeps the type of its left
            // operand and the count has no say in it.
            return shift(a, b, op == "<<");
        }
        const bool isUnsigned = a.isUnsigned || b.isUnsigned;
        if (op == "==" || op == "!=") {
            // Equal bits mean equal values once both sides have a common type, so signedness plays
            // no part. Comparing with the operator test flips the answer for !=, and the orderings
            // below get >= and <= from < and > in the same way.
            return truth((a.bits == b.bits) == (op == "=="));
        }
        if (op == "<" || op == ">=") {
            return truth(isLess(a, b, isUnsigned) == (op == "<"));
        }
        if (op == ">" || op == "<=") {
            return truth(isLess(b, a, isUnsigned) == (op == ">"));
        }
        IntegerValue result{0, isUnsigned};
        if (op == "+") {
            // The arithmetic runs on unsigned bits, where overflow wraps and is defined in C++;
            // the same bits are right for signed values too.
            result.bits = a.bits + b.bits;
        } else if (op == "-") {
            result.bits = a.bits - b.bits;
        } else if (op == "*") {
            result.bits = a.bits * b.bits;
        } else if (op == "&") {
            result.bits = a.bits & b.bits;
        } else if (op == "^") {
            result.bits = a.bits ^ b.bits;
        } else if (op == "|") {
            result.bits = a.bits | b.bits;
        } else if (b.isZero()) { // "/" and "%"
            // In an operand that does not count, the result simply stays 0 and the reading goes
            // on.
            if (live) {
                fail("division by zero");
            }
        } else if (isUnsigned) {
            // Signed operands are read as unsigned here: -1 / 2u is 9223372036854775807.
            result.bits = op == "/" ? a.bits / b.bits : a.bits % b.bits;
        } else if (b.bits == ~uint64_t{0}) { // by -1, which overflows for the smallest value: wraps as C's does
            // Negation by bits gives the quotient, and the remainder by -1 is 0 for every value.
            // Dividing the smallest int64_t by -1 directly would be undefined.
            result.bits = op == "/" ? ~a.bits + 1 : 0;
        } else {
            const auto x = static_cast<int64_t>(a.bits);
            const auto y = static_cast<int64_t>(b.bits);
            // C++ division rounds toward zero as C's does: -7 / 2 is -3 and -7 % 2 is -1.
            result.bits = static_cast<uint64_t>(op == "/" ? x / y : x % y);
        }
        return result;
    }

    IntegerValue unary(bool live) {
        if (atEnd()) {
            // The end came where an operand was due, so the token before it decides what to
            // report.
            fail(!previous           ? "no condition"
                 : previous->is("(") ? "missing ')'"
                                     : quoted(*previous) + " has no right operand");
            return {};
        }
        const Nesting nesting(*this);
        if (!problem.empty()) {
            return {};
        }
        return operand(live);
    }

    IntegerValue operand(bool live) {
        // Copied, because advance() replaces current while the token is still needed below.
        const Token token = *current;
        // A name taken as undefined where its value counts must be one the reading may take so.
        if (live && !currentUndefined.empty() && unknown) {
            if (std::string why = unknown(currentUndefined); !why.empty()) {
                fail(std::move(why));
                unknownName = std::string(currentUndefined);
                return {};
            }
        }
        advance();
        if (isUnaryOperator(token)) {
            // The operand is read by unary() and not by binary(), so the sign binds tighter than
            // any binary operator, and chains such as !!1 work by recursion.
            IntegerValue value = unary(live);
            if (token.is("-")) {
                // The type is kept, so -1u is the largest unsigned value, while ! below always
                // gives a signed 0 or 1.
                value.bits = ~value.bits + 1;
            } else if (token.is("~")) {
                value.bits = ~value.bits;
            } else if (token.is("!")) {
                value = truth(value.isZero());
            }
            return value;
        }
        if (token.is("(")) {
            if (nextIs(")")) {
                fail("missing expression between '(' and ')'");
                return {};
            }
            // Starts again at the loosest level, carrying live along, so parentheses do not make a
            // skipped operand count.
            const IntegerValue value = comma(live);
            if (problem.empty() && !nextIs(")")) {
                fail(unexpected("missing ')'"));
            }
            advance();
            return value;
        }
        IntegerValue value;
        if (token.kind == TokenKind::Number) {
            fail(readIntegerConstant(token.text, value));
        } else if (token.kind == TokenKind::Character) {
            // The signs + and - were taken as unary above, so this is reached by operators such as
            // * that need something on their left.
            fail(readCharacterConstant(token.text, value));
        } else if (binaryLevel(token) >= 0) {
            fail(quoted(token) + " has no left operand");
        } else if (isConditionPunctuator(token)) {
            // Left here are a closing parenthesis, ?, : and the comma, as in "(1 + )".
            fail("missing operand before " + quoted(token));
        } else if (token.kind != TokenKind::Identifier) { // a name no macro stands for is 0
            fail(quoted(token) + " is not valid in a condition");
        }
        return value;
    }

    // Held by reference, so the token source must outlive the parser; both live within one call of
    // evaluateCondition.
    ConditionTokens& tokens;
    const UnknownName& unknown;
    std::optional<Token> current;
    std::string_view currentUndefined;
    std::optional<Token> previous;
    int depth = 0;
    std::string problem;
    std::string unknownName;
};

} // namespace

ConditionValue evaluateCondition(std::string_view condition, std::size_t origin, const MacroLookup& macros,
                                 std::size_t& budget, const UnknownName& unknown) {
    // The budget is passed on by reference, so what the expansion does to it is seen by the caller
    // after this condition.
    ConditionTokens tokens(condition, origin, macros, budget);
    return ConditionParser(tokens, unknown).evaluate();
}

} // namespace ostrel::c_source
