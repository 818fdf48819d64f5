#include "model/sources/c/CExpression.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "model/sources/c/CConstants.h"

namespace ostrel::c_source {

namespace {

constexpr Token kOne{TokenKind::Number, "1"};
constexpr Token kZero{TokenKind::Number, "0"};

std::string quoted(const Token& token) {
    return "'" + std::string(token.text) + "'";
}

// The tokens of a condition with its macros replaced by their texts and "defined" by its value, read one by one.
class ExpandedTokens {
public:
    ExpandedTokens(std::string_view line, const Macros& macros, std::size_t& budget) : macros(macros), budget(budget) {
        frames.push_back({TokenReader(line), std::nullopt, {}});
    }

    // The next token, or nothing at the end or with a problem.
    std::optional<Token> next() {
        while (problem.empty()) {
            std::optional<Token> token = raw();
            if (!token || token->kind != TokenKind::Identifier) {
                return token;
            }
            if (token->text == "defined") {
                const std::optional<bool> isDefined = readDefined();
                return isDefined ? std::optional<Token>(*isDefined ? kOne : kZero) : std::nullopt;
            }
            const auto macro = macros.find(token->text);
            if (macro == macros.end() || active.contains(macro->first)) {
                return token;
            }
            if (macro->second.takesArguments) {
                const std::optional<Token> following = peekRaw();
                if (following && following->is("(")) {
                    problem = std::string(token->text) + "(...) is not expanded here";
                    return std::nullopt;
                }
                return token; // the name alone is no call
            }
            active.insert(macro->first);
            frames.push_back({TokenReader(macro->second.body), std::nullopt, macro->first});
        }
        return std::nullopt;
    }

    std::string problem;

private:
    struct Frame {
        TokenReader reader;
        std::optional<Token> ahead;
        std::string_view macro; // empty for the condition itself
    };

    // The next token as written, from the innermost expansion that has one left. Leaving an expansion lets its macro
    // expand again.
    std::optional<Token> peekRaw() {
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (!frame.ahead) {
                frame.ahead = frame.reader.next();
            }
            if (frame.ahead) {
                return frame.ahead;
            }
            active.erase(frame.macro);
            frames.pop_back();
        }
        return std::nullopt;
    }

    std::optional<Token> raw() {
        std::optional<Token> token = peekRaw();
        if (!token) {
            return std::nullopt;
        }
        if (budget == 0) {
            problem = "its macros expand too far";
            return std::nullopt;
        }
        --budget;
        frames.back().ahead.reset();
        return token;
    }

    // After "defined": "NAME" or "( NAME )", whose macro is not expanded.
    std::optional<bool> readDefined() {
        std::optional<Token> name = raw();
        const bool parenthesised = name && name->is("(");
        if (parenthesised) {
            name = raw();
        }
        if (!name || name->kind != TokenKind::Identifier) {
            problem = problem.empty() ? "defined needs a macro name" : problem;
            return std::nullopt;
        }
        if (parenthesised) {
            const std::optional<Token> close = raw();
            if (!close || !close->is(")")) {
                problem = problem.empty() ? "missing ')' after defined" : problem;
                return std::nullopt;
            }
        }
        return macros.contains(name->text);
    }

    const Macros& macros;
    std::size_t& budget;
    std::vector<Frame> frames;
    std::unordered_set<std::string_view> active; // the macros being expanded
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
constexpr int kUnaryLevel = static_cast<int>(kBinaryLevels.size());

// The level of a binary operator token, or -1.
int binaryLevel(const Token& token) {
    if (token.kind != TokenKind::Punctuator) {
        return -1;
    }
    for (std::size_t level = 0; level < kBinaryLevels.size(); ++level) {
        for (std::string_view op : kBinaryLevels[level]) {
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

IntegerValue truth(bool value) {
    return {value ? 1u : 0u, false};
}

// Shifts as the preprocessor does: a negative count shifts the other way, and a count of 64 or more leaves nothing
// but the sign of a negative signed value.
IntegerValue shift(IntegerValue value, IntegerValue count, bool left) {
    uint64_t distance = count.bits;
    if (count.isNegative()) {
        left = !left;
        distance = ~count.bits + 1;
    }
    const bool fillWithOnes = !left && value.isNegative();
    if (distance >= 64) {
        value.bits = fillWithOnes ? ~uint64_t{0} : 0;
    } else if (left) {
        value.bits <<= distance;
    } else {
        value.bits = fillWithOnes ? ~(~value.bits >> distance) : value.bits >> distance;
    }
    return value;
}

bool isLess(IntegerValue a, IntegerValue b, bool isUnsigned) {
    return isUnsigned ? a.bits < b.bits : static_cast<int64_t>(a.bits) < static_cast<int64_t>(b.bits);
}

class ConditionParser {
public:
    explicit ConditionParser(ExpandedTokens& tokens) : tokens(tokens) { advance(); }

    ConditionValue evaluate() {
        if (atEnd()) {
            fail("no condition");
            return {false, problem};
        }
        const IntegerValue value = comma(true);
        if (problem.empty() && !atEnd()) {
            fail(current->is(")") ? "')' without '('" : current->is(":") ? "':' without '?'" : unexpected(""));
        }
        return {problem.empty() && !value.isZero(), problem};
    }

private:
    bool atEnd() const { return !current; }
    bool nextIs(std::string_view punctuator) const { return current && current->is(punctuator); }

    void advance() {
        previous = current;
        current = tokens.next();
        if (!tokens.problem.empty()) {
            fail(tokens.problem);
        }
    }

    void fail(std::string why) {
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
            value = conditional(live);
        }
        return value;
    }

    // Counts one level of nesting while it lives; past the deepest allowed, the condition has a problem.
    class Nesting {
    public:
        explicit Nesting(ConditionParser& parser) : parser(parser) {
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
        result.isUnsigned = whenTrue.isUnsigned || whenFalse.isUnsigned;
        return result;
    }

    IntegerValue binary(int level, bool live) {
        if (level == kUnaryLevel) {
            return unary(live);
        }
        IntegerValue left = binary(level + 1, live);
        while (problem.empty() && !atEnd() && binaryLevel(*current) == level) {
            const std::string_view op = current->text;
            advance();
            if (atEnd()) {
                fail("'" + std::string(op) + "' has no right operand");
                return {};
            }
            if (op == "&&" || op == "||") {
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
            return shift(a, b, op == "<<");
        }
        const bool isUnsigned = a.isUnsigned || b.isUnsigned;
        if (op == "==" || op == "!=") {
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
            if (live) {
                fail("division by zero");
            }
        } else if (isUnsigned) {
            result.bits = op == "/" ? a.bits / b.bits : a.bits % b.bits;
        } else if (b.bits == ~uint64_t{0}) { // by -1, which overflows for the smallest value: wraps as C's does
            result.bits = op == "/" ? ~a.bits + 1 : 0;
        } else {
            const auto x = static_cast<int64_t>(a.bits);
            const auto y = static_cast<int64_t>(b.bits);
            result.bits = static_cast<uint64_t>(op == "/" ? x / y : x % y);
        }
        return result;
    }

    IntegerValue unary(bool live) {
        if (atEnd()) {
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
        const Token token = *current;
        advance();
        if (isUnaryOperator(token)) {
            IntegerValue value = unary(live);
            if (token.is("-")) {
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
            fail(readCharacterConstant(token.text, value));
        } else if (binaryLevel(token) >= 0) {
            fail(quoted(token) + " has no left operand");
        } else if (isConditionPunctuator(token)) {
            fail("missing operand before " + quoted(token));
        } else if (token.kind != TokenKind::Identifier) { // a name no macro stands for is 0
            fail(quoted(token) + " is not valid in a condition");
        }
        return value;
    }

    ExpandedTokens& tokens;
    std::optional<Token> current;
    std::optional<Token> previous;
    int depth = 0;
    std::string problem;
};

} // namespace

ConditionValue evaluateCondition(std::string_view condition, const Macros& macros, std::size_t& budget) {
    ExpandedTokens tokens(condition, macros, budget);
    return ConditionParser(tokens).evaluate();
}

} // namespace ostrel::c_source
