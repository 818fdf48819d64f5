/*
 * Turns the text of a constant expression into a flat vector of nodes by recursive descent with
 * one token of lookahead. conditional() handles ?:, binary() climbs through the precedence table,
 * unary() takes prefix operators and primary() reads the operands. Each returns the index of its
 * node, or -1 once fail() has recorded a problem, and the callers pass that -1 up without reading
 * on. Names are looked up in the scope during parsing, so the finished tree holds literals and
 * operators but no names.
 */
#include "model/sources/verilog/VerilogSyntaxTree.h"

#include <algorithm>
#include <array>

#include "model/sources/verilog/VerilogLexer.h"

namespace ostrel::verilog {

namespace {

struct BinaryOperator {
    std::string_view text;
    Op op;
    int precedence; // binds tighter when higher; every binary operator associates to the left
};

// Lookup compares whole tokens, so the order of the rows does not matter. <<< shares its Op with
// <<, and === and !== share theirs with == and !=, so the tree no longer shows which was written.
// A precedence must be at least 1, where conditional() starts binary().
constexpr std::array<BinaryOperator, 25> kBinaryOperators = {{
    {"**", Op::Power, 11},     {"*", Op::Multiply, 10},
    {"/", Op::Divide, 10},     {"%", Op::Modulo, 10},
    {"+", Op::Add, 9},         {"-", Op::Subtract, 9},
    {"<<", Op::ShiftLeft, 8},  {">>", Op::ShiftRight, 8},
    {"<<<", Op::ShiftLeft, 8}, {">>>", Op::ShiftRightArithmetic, 8},
    {"<", Op::Less, 7},        {"<=", Op::LessEqual, 7},
    {">", Op::Greater, 7},     {">=", Op::GreaterEqual, 7},
    {"==", Op::Equal, 6},      {"!=", Op::NotEqual, 6},
    {"===", Op::Equal, 6},     {"!==", Op::NotEqual, 6},
    {"&", Op::BitAnd, 5},      {"^", Op::BitXor, 4},
    {"^~", Op::BitXnor, 4},    {"~^", Op::BitXnor, 4},
    {"|", Op::BitOr, 3},       {"&&", Op::LogicalAnd, 2},
    {"||", Op::LogicalOr, 1},
}};

struct UnaryOperator {
    std::string_view text;
    Op op;
};

// Some of these spellings are binary operators too, and the place decides: in a & &b the first &
// is taken by binary(), the second by unary(), which runs only where an operand must begin.
constexpr std::array<UnaryOperator, 11> kUnaryOperators = {{
    {"+", Op::Identity},
    {"-", Op::Negate},
    {"~", Op::BitNot},
    {"!", Op::LogicalNot},
    {"&", Op::ReduceAnd},
    {"~&", Op::ReduceNand},
    {"|", Op::ReduceOr},
    {"~|", Op::ReduceNor},
    {"^", Op::ReduceXor},
    {"~^", Op::ReduceXnor},
    {"^~", Op::ReduceXnor},
}};

// Reads the expression into nodes, children before their parents, and the names into their constants.
class Parser {
public:
    Parser(std::string_view text, const ConstantScope& scope, std::vector<Node>& nodes)
        : lexer_(text), scope_(scope), nodes_(nodes) {}

    // The root node, or -1 with the problem.
    int parseWhole() {
        // An expression can be complete and still have text behind it: in "1 2" the root is the 1,
        // and the leftover 2 makes the whole fail.
        const int root = conditional();
        if (root >= 0 && lexer_.peek().kind != Tok::End) {
            return fail(unexpected(lexer_.peek()));
        }
        return root;
    }
    const std::string& problem() const { return problem_; }
    bool undeclared() const { return undeclared_; }

private:
    int conditional();
    int binary(int minPrecedence);
    int unary();
    int primary();
    int systemCall(const Token& name);
    // Takes the token only when it matches. "(1 + 2" ends with "')' is missing", while "(1 2)"
    // names the 2 as unexpected.
    bool expect(std::string_view punct) {
        if (lexer_.peekIs(punct)) {
            lexer_.take();
            return true;
        }
        fail(lexer_.peek().kind == Tok::End ? "'" + std::string(punct) + "' is missing" : unexpected(lexer_.peek()));
        return false;
    }
    // The children are already in nodes_, so the depth is one more than the deepest child's. This
    // check is needed besides nesting_: a chain such as 1 + 1 + 1 is read in a loop, so the
    // recursion stays flat while each + adds a level to the tree.
    int add(Node node) {
        for (const int child : {node.a, node.b, node.c}) {
            node.depth =
                child >= 0 ? std::max(node.depth, nodes_[static_cast<std::size_t>(child)].depth + 1) : node.depth;
        }
        if (node.depth > kMaxExpressionDepth) {
            return fail("the expression is nested too deeply");
        }
        nodes_.push_back(node);
        return static_cast<int>(nodes_.size() - 1);
    }
    // Keeps the first problem together with its undeclared flag, and returns -1 so that a caller
    // can record and return in one statement.
    int fail(std::string why, bool undeclared = false) {
        if (problem_.empty()) {
            problem_ = std::move(why);
            undeclared_ = undeclared;
        }
        return -1;
    }
    static std::string unexpected(const Token& token) {
        if (!token.problem.empty()) {
            return token.problem;
        }
        return token.kind == Tok::End ? "the expression ends too early"
                                      : "'" + std::string(token.text) + "' is not expected here";
    }

    Lexer lexer_;
    const ConstantScope& scope_;
    // Belongs to the tree being filled, which must outlive the parser. Nodes refer to each other
    // by index because growing the vector may move them.
    std::vector<Node>& nodes_;
    std::string problem_;
    bool undeclared_ = false;
    // Open calls of conditional() and unary(), to bound the recursion; a pair of parentheses costs
    // one of each. Failing paths leave it raised, which has no effect since a failure ends the
    // parse.
    int nesting_ = 0;
};

int Parser::conditional() {
    if (++nesting_ > kMaxExpressionDepth) {
        return fail("the expression is nested too deeply");
    }
    int node = binary(1);
    if (node >= 0 && lexer_.peekIs("?")) {
        lexer_.take();
        const int whenTrue = conditional();
        if (whenTrue < 0 || !expect(":")) {
            return -1;
        }
        // Recursing here, not into binary(), makes ?: associate to the right: 1 ? 2 : 0 ? 3 : 4
        // becomes 1 ? 2 : (0 ? 3 : 4).
        const int whenFalse = conditional();
        node = whenFalse < 0 ? -1 : add(Node{Op::Conditional, node, whenTrue, whenFalse, {}, 1});
    }
    --nesting_;
    return node;
}

// Precedence climbing: reads an operand, then folds in operators that bind at least as tightly as
// minPrecedence. A looser one stays in the lexer for the caller.
int Parser::binary(int minPrecedence) {
    int left = unary();
    while (left >= 0 && lexer_.peek().kind == Tok::Punct) {
        const auto found = std::find_if(kBinaryOperators.begin(), kBinaryOperators.end(),
                                        [&](const BinaryOperator& op) { return op.text == lexer_.peek().text; });
        if (found == kBinaryOperators.end() || found->precedence < minPrecedence) {
            break;
        }
        lexer_.take();
        // One level higher makes equal operators associate to the left. In 8 - 3 - 2 the right
        // side is read with 10, stops at the second - (9) and yields 3, so 8 - 3 becomes the left
        // operand of the next round.
        const int right = binary(found->precedence + 1);
        left = right < 0 ? -1 : add(Node{found->op, left, right, -1, {}, 1});
    }
    return left;
}

int Parser::unary() {
    if (++nesting_ > kMaxExpressionDepth) {
        return fail("the expression is nested too deeply");
    }
    int node = -1;
    const Token& next = lexer_.peek();
    const auto found = std::find_if(kUnaryOperators.begin(), kUnaryOperators.end(), [&](const UnaryOperator& op) {
        return next.kind == Tok::Punct && op.text == next.text;
    });
    if (found != kUnaryOperators.end()) {
        lexer_.take();
        // Prefix operators stack, as in -~1, and bind before any binary operator is seen: -2 ** 2
        // is (-2) ** 2.
        const int operand = unary();
        node = operand < 0 ? -1 : add(Node{found->op, operand, -1, -1, {}, 1});
    } else {
        node = primary();
    }
    --nesting_;
    return node;
}

int Parser::primary() {
    const Token token = lexer_.take();
    switch (token.kind) {
    case Tok::Number:
        if (!token.problem.empty()) {
            return fail(token.problem);
        }
        return add(Node{Op::Literal, -1, -1, -1, token.value, 1});
    case Tok::Name: {
        std::string name(token.text);
        while (lexer_.peekIs("::")) { // a package's name, as in p::W
            lexer_.take();
            if (lexer_.peek().kind != Tok::Name) {
                return fail(name + ":: names nothing");
            }
            name += "::" + std::string(lexer_.take().text);
        }
        if (lexer_.peekIs("[")) {
            return fail("selects of " + name + " are not read");
        }
        if (lexer_.peekIs("(")) {
            return fail("function calls are not read: " + name);
        }
        // The name's value is copied into a literal. A name that is found but has no value passes
        // on its own problem and undeclared flag.
        const Evaluation* found = scope_.find(name);
        if (found == nullptr) {
            return fail(name + (name.find("::") == std::string::npos ? " is not a parameter of the module"
                                                                     : " is not a parameter of this file"),
                        true);
        }
        if (!found->value) {
            return fail(name + ": " + found->problem, found->undeclared);
        }
        return add(Node{Op::Literal, -1, -1, -1, *found->value, 1});
    }
    case Tok::Macro: {
        // Drops the leading backtick. A macro use still standing here was not expanded; with a
        // recorded reason it counts as declared, without one as undeclared.
        const std::string name(token.text.substr(1));
        const std::string* problem = scope_.macroProblem(name);
        return fail("`" + name + " " + (problem != nullptr ? *problem : "is not defined in this file"),
                    problem == nullptr);
    }
    case Tok::System:
        return systemCall(token);
    case Tok::Punct:
        if (token.text == "(") {
            // Parentheses add no node of their own; the inner root already carries the grouping.
            const int inner = conditional();
            return inner >= 0 && expect(")") ? inner : -1;
        }
        if (token.text == "{") {
            return fail("concatenations are not read");
        }
        return fail(unexpected(token));
    default:
        return fail(unexpected(token));
    }
}

int Parser::systemCall(const Token& name) {
    Op op = Op::Clog2;
    if (name.text == "$signed") {
        op = Op::ToSigned;
    } else if (name.text == "$unsigned") {
        op = Op::ToUnsigned;
    } else if (name.text != "$clog2") {
        return fail(std::string(name.text) + " is not read");
    }
    if (!expect("(")) {
        return -1;
    }
    const int argument = conditional();
    if (argument < 0 || !expect(")")) {
        return -1;
    }
    return add(Node{op, argument, -1, -1, {}, 1});
}

} // namespace

// After a failure the nodes read so far remain in the tree, so root has to be checked before they
// are used.
SyntaxTree parseExpression(std::string_view text, const ConstantScope& scope) {
    SyntaxTree tree;
    Parser parser(text, scope, tree.nodes);
    tree.root = parser.parseWhole();
    if (tree.root < 0) {
        tree.problem = parser.problem();
        tree.undeclared = parser.undeclared();
    }
    return tree;
}

} // namespace ostrel::verilog
