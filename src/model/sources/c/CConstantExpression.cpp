#include "model/sources/c/CConstantExpression.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "model/sources/c/CConstants.h"

namespace ostrel::c_source {

namespace {

// The binary operators by their precedence, the loosest first.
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

// The keywords that begin or make up a type name.
constexpr std::array<std::string_view, 26> kTypeWords = {
    "void",         "char",     "short",        "int",        "long",      "float",    "double",
    "signed",       "unsigned", "_Bool",        "bool",       "_Complex",  "struct",   "union",
    "enum",         "const",    "volatile",     "restrict",   "_Atomic",   "__int128", "__signed__",
    "__unsigned__", "__const",  "__volatile__", "__restrict", "_Float128",
};
// The other keywords of C, which are no operand.
constexpr std::array<std::string_view, 33> kOtherKeywords = {
    "sizeof",         "_Alignof",      "alignof",       "auto",         "break",
    "case",           "continue",      "default",       "do",           "else",
    "extern",         "for",           "goto",          "if",           "inline",
    "register",       "return",        "static",        "switch",       "typedef",
    "while",          "_Alignas",      "alignas",       "_Generic",     "_Noreturn",
    "_Static_assert", "static_assert", "_Thread_local", "thread_local", "typeof",
    "__typeof__",     "constexpr",     "_Imaginary",
};

bool isTypeWord(const Token& token) {
    return token.kind == TokenKind::Identifier &&
           std::find(kTypeWords.begin(), kTypeWords.end(), token.text) != kTypeWords.end();
}
bool isKeywordToken(const Token& token);
bool isSizeof(const Token& token) {
    return token.kind == TokenKind::Identifier && token.text == "sizeof";
}
bool isAlignof(const Token& token) {
    return token.kind == TokenKind::Identifier &&
           (token.text == "_Alignof" || token.text == "alignof" || token.text == "__alignof__");
}

int binaryLevel(const Token& token) {
    if (token.kind != TokenKind::Punctuator) {
        return -1;
    }
    for (std::size_t level = 0; level < kBinaryLevels.size(); ++level) {
        if (std::find(kBinaryLevels[level].begin(), kBinaryLevels[level].end(), token.text) !=
            kBinaryLevels[level].end()) {
            return static_cast<int>(level);
        }
    }
    return -1;
}

bool isUnaryOperator(const Token& token) {
    return token.is("+") || token.is("-") || token.is("~") || token.is("!");
}

std::string quoted(const Token& token) {
    return "'" + std::string(token.text) + "'";
}

class ExpressionReader {
public:
    explicit ExpressionReader(std::span<const Token> tokens) : tokens(tokens) {}

    std::string read() {
        if (tokens.empty()) {
            return "no value after '='";
        }
        conditional();
        if (problem.empty() && pos < tokens.size()) {
            fail(unexpected());
        }
        return problem;
    }

private:
    bool atEnd() const { return pos >= tokens.size(); }
    bool nextIs(std::string_view punctuator) const { return !atEnd() && tokens[pos].is(punctuator); }
    const Token* at(std::size_t i) const { return i < tokens.size() ? &tokens[i] : nullptr; }

    void fail(std::string why) {
        if (problem.empty()) {
            problem = std::move(why);
        }
    }

    // Why the token at `pos` cannot stand behind a whole operand.
    std::string unexpected() const {
        const Token& token = tokens[pos];
        if (token.is("(") && pos > 0 && tokens[pos - 1].kind == TokenKind::Identifier) {
            return "the call " + std::string(tokens[pos - 1].text) + "(...) is not a constant expression";
        }
        if (token.is(")")) {
            return "')' without '('";
        }
        if (token.is(":")) {
            return "':' without '?'";
        }
        if (token.kind == TokenKind::Identifier || token.kind == TokenKind::Number ||
            token.kind == TokenKind::Character || token.kind == TokenKind::String) {
            return "missing operator before " + quoted(token);
        }
        return quoted(token) + " is not valid in a constant expression";
    }

    class Nesting {
    public:
        explicit Nesting(ExpressionReader& reader) : reader(reader) {
            if (++reader.depth > kMaxExpressionDepth) {
                reader.fail("nested too deeply");
            }
        }
        ~Nesting() { --reader.depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ExpressionReader& reader;
    };

    // An expression with the comma, as parentheses and the middle of ?: hold.
    void expression() {
        conditional();
        while (problem.empty() && nextIs(",")) {
            ++pos;
            conditional();
        }
    }

    void conditional() {
        const Nesting nesting(*this);
        if (!problem.empty()) {
            return;
        }
        binary(0);
        if (!problem.empty() || !nextIs("?")) {
            return;
        }
        ++pos;
        expression();
        if (problem.empty() && !nextIs(":")) {
            fail(atEnd() ? "'?' without ':'" : unexpected());
        }
        if (!problem.empty()) {
            return;
        }
        ++pos;
        conditional();
    }

    // Operands joined by binary operators that bind at least as tightly as `level`, by precedence climbing: one call
    // per operator instead of one per level for every operand.
    void binary(int level) {
        cast(false);
        while (problem.empty() && !atEnd()) {
            const int found = levelAt(pos);
            if (found < level) {
                return;
            }
            const Token& op = tokens[pos++];
            if (atEnd()) {
                fail(quoted(op) + " has no right operand");
                return;
            }
            binary(found + 1);
        }
    }

    // The binary level of the token at `at`, found once per token.
    int levelAt(std::size_t at) {
        if (levels.empty()) {
            levels.reserve(tokens.size());
            for (const Token& token : tokens) {
                levels.push_back(binaryLevel(token));
            }
        }
        return levels[at];
    }

    // A cast's operand may be a floating constant: (int)1.5 is an integer constant expression.
    void cast(bool floating) {
        if (atEnd()) {
            fail(pos == 0 ? "no value after '='" : quoted(tokens[pos - 1]) + " has no right operand");
            return;
        }
        const Nesting nesting(*this);
        if (!problem.empty()) {
            return;
        }
        if (nextIs("(") && castFollows()) {
            typeInParentheses();
            if (problem.empty()) {
                cast(true);
            }
            return;
        }
        unary(floating);
    }

    void unary(bool floating) {
        const Token& token = tokens[pos];
        if (isUnaryOperator(token)) {
            ++pos;
            cast(false);
        } else if (isSizeof(token)) {
            ++pos;
            if (nextIs("(") && startsTypeName(pos + 1)) {
                typeInParentheses();
            } else {
                ++sizeofDepth;
                if (atEnd()) {
                    fail("sizeof has no operand");
                } else {
                    unary(true);
                }
                --sizeofDepth;
            }
        } else if (isAlignof(token)) {
            ++pos;
            if (!nextIs("(")) {
                fail(std::string(token.text) + " needs a type name in parentheses");
                return;
            }
            typeInParentheses();
        } else {
            primary(floating);
        }
    }

    void primary(bool floating) {
        const Token& token = tokens[pos++];
        if (token.is("(")) {
            if (nextIs(")")) {
                fail("missing expression between '(' and ')'");
                return;
            }
            expression();
            if (problem.empty() && !nextIs(")")) {
                fail(atEnd() ? "missing ')'" : unexpected());
            }
            ++pos;
            return;
        }
        switch (token.kind) {
        case TokenKind::Identifier:
            if (isKeywordToken(token)) {
                fail(quoted(token) + " is not valid in a constant expression");
            }
            return;
        case TokenKind::Number: {
            IntegerValue value;
            const std::string why = readIntegerConstant(token.text, value);
            const bool isFloating = why.starts_with("floating constant");
            if (!why.empty() && !(isFloating && (floating || sizeofDepth > 0))) {
                fail(isFloating ? why + " is not an integer constant" : why);
            }
            return;
        }
        case TokenKind::Character:
            if (token.text.size() == token.text.find('\'') + 2) {
                fail("empty character constant " + std::string(token.text));
            }
            return;
        case TokenKind::String:
            if (sizeofDepth == 0) {
                fail("a string is not an integer constant");
            }
            while (!atEnd() && tokens[pos].kind == TokenKind::String) {
                ++pos; // adjacent strings are one
            }
            return;
        default:
            break;
        }
        if (binaryLevel(token) >= 0) {
            fail(quoted(token) + " has no left operand");
        } else {
            fail(quoted(token) + " is not valid in a constant expression");
        }
    }

    // Whether a type name begins at `i`: a keyword of types, or a name followed by more of a type name.
    bool startsTypeName(std::size_t i) const {
        const Token* token = at(i);
        if (token == nullptr || token->kind != TokenKind::Identifier) {
            return false;
        }
        if (isTypeWord(*token)) {
            return true;
        }
        if (isKeywordToken(*token)) {
            return false;
        }
        const Token* next = at(i + 1);
        return next != nullptr && (next->is("*") || next->kind == TokenKind::Identifier);
    }

    // At "(": whether it opens a type name that casts what follows. A single name in parentheses is a type when an
    // operand, and no operator, follows: "(T)x", "(T)(x)"; "(x) - 1" reads as a subtraction, which is C either way.
    bool castFollows() const {
        if (startsTypeName(pos + 1)) {
            return true;
        }
        const Token* name = at(pos + 1);
        const Token* close = at(pos + 2);
        const Token* after = at(pos + 3);
        if (name == nullptr || name->kind != TokenKind::Identifier || isKeywordToken(*name) || close == nullptr ||
            !close->is(")") || after == nullptr) {
            return false;
        }
        return after->kind == TokenKind::Identifier || after->kind == TokenKind::Number ||
               after->kind == TokenKind::Character || after->is("(") || after->is("~") || after->is("!");
    }

    // "( type-name )": words of a type, pointers, and array bounds, each an expression.
    void typeInParentheses() {
        ++pos; // "("
        bool named = false;
        while (problem.empty() && !atEnd() && !nextIs(")")) {
            const Token& token = tokens[pos];
            if (token.kind == TokenKind::Identifier && (!isKeywordToken(token) || isTypeWord(token))) {
                named = true;
                ++pos;
            } else if (token.is("*") && named) {
                ++pos;
            } else if (token.is("[") && named) {
                ++pos;
                if (!nextIs("]")) {
                    conditional();
                }
                if (problem.empty() && !nextIs("]")) {
                    fail(atEnd() ? "missing ']'" : unexpected());
                }
                ++pos;
            } else {
                fail(quoted(token) + " is not valid in a type name");
            }
        }
        if (problem.empty() && !named) {
            fail("missing type name between '(' and ')'");
        }
        if (problem.empty() && atEnd()) {
            fail("missing ')'");
        }
        ++pos;
    }

    std::span<const Token> tokens;
    std::vector<int> levels;
    std::size_t pos = 0;
    int depth = 0;
    int sizeofDepth = 0;
    std::string problem;
};

} // namespace

std::string constantExpressionProblem(std::span<const Token> tokens) {
    return ExpressionReader(tokens).read();
}

namespace {
bool isKeywordToken(const Token& token) {
    return token.kind == TokenKind::Identifier && isKeyword(token.text);
}
} // namespace

bool isKeyword(std::string_view word) {
    // Asked of every enumerator's name: sorted once, searched in a few steps.
    static const std::vector<std::string_view> keywords = [] {
        std::vector<std::string_view> all(kTypeWords.begin(), kTypeWords.end());
        all.insert(all.end(), kOtherKeywords.begin(), kOtherKeywords.end());
        std::sort(all.begin(), all.end());
        return all;
    }();
    return std::binary_search(keywords.begin(), keywords.end(), word);
}

} // namespace ostrel::c_source
