/*
 * Ranks binary operators for the expression reader's precedence climbing, recognises unary ones
 * and quotes tokens for messages. A higher level binds tighter; operators of one level group from
 * the left, because the reader takes their right operand from the next level up.
 */
#include "model/sources/c/COperators.h"

#include <array>
#include <string_view>

namespace ostrel::c_source {

namespace {

struct BinaryOperator {
    std::string_view text;
    int level;
};

// The binary operators by their precedence, the loosest first.
constexpr std::array<BinaryOperator, 18> kBinaryOperators = {{
    {"||", 0},
    {"&&", 1},
    {"|", 2},
    {"^", 3},
    {"&", 4},
    {"==", 5},
    {"!=", 5},
    {"<", 6},
    {">", 6},
    {"<=", 6},
    {">=", 6},
    {"<<", 7},
    {">>", 7},
    {"+", 8},
    {"-", 8},
    {"*", kTightestLevel},
    {"/", kTightestLevel},
    {"%", kTightestLevel},
}};

} // namespace

int binaryLevel(const Token& token) {
    if (token.kind != TokenKind::Punctuator) {
        return -1;
    }
    for (const BinaryOperator& op : kBinaryOperators) {
        if (op.text == token.text) {
            return op.level;
        }
    }
    // Lies below the loosest level, 0, so the reader's loop stops at such a token.
    return -1;
}

bool isUnaryOperator(const Token& token) {
    return token.is("+") || token.is("-") || token.is("~") || token.is("!");
}

std::string quoted(const Token& token) {
    return "'" + std::string(token.text) + "'";
}

} // namespace ostrel::c_source
