#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/sources/verilog/VerilogExpression.h"

// The syntax tree of a Verilog constant expression.
namespace ostrel::verilog {

// The operators, and Literal for a number or a name's constant.
enum class Op {
    Literal,
    Negate,
    Identity,
    BitNot,
    LogicalNot,
    ReduceAnd,
    ReduceNand,
    ReduceOr,
    ReduceNor,
    ReduceXor,
    ReduceXnor,
    ToSigned,
    ToUnsigned,
    Clog2,
    Power,
    Multiply,
    Divide,
    Modulo,
    Add,
    Subtract,
    ShiftLeft,
    ShiftRight,
    ShiftRightArithmetic,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual,
    BitAnd,
    BitXor,
    BitXnor,
    BitOr,
    LogicalAnd,
    LogicalOr,
    Conditional,
};

// One node; its operands are nodes in front of it.
struct Node {
    Op op = Op::Literal;
    int a = -1;
    int b = -1;
    int c = -1;
    Constant value; // a literal's; the self-determined width and signedness of every other node, once sized
    int depth = 1;
};

// An expression read into nodes, children before their parents, with the names replaced by their constants; or why
// it cannot be read.
struct SyntaxTree {
    std::vector<Node> nodes;
    int root = -1; // -1 when the expression cannot be read
    std::string problem;
    bool undeclared = false; // the problem is a name the file does not declare (see Evaluation)
};

// Reads an expression with Verilog's operator precedence: unary operators bind tightest, then **, * / %, + -, shifts,
// relations, equality, &, ^ ^~ ~^, |, &&, ||, and ?: loosest; every binary operator associates to the left, ?: to the
// right. A name may be a package's ("p::W"). A tree deeper than kMaxExpressionDepth is not read.
SyntaxTree parseExpression(std::string_view text, const ConstantScope& scope);

} // namespace ostrel::verilog
