/*
 * Computes constant Verilog expressions and the number of bits a range such as 7:0 spans.
 * evaluate() takes three steps over one vector of nodes: the parser pulls tokens and appends
 * nodes, a forward pass gives each node its own width and signedness, and the evaluator walks down
 * from the root, handing operands the type to compute them at. The order is fixed, since
 * evaluation reads the types the second step wrote. A failure travels up as -1 or an empty
 * optional while the first message is kept for the result. rangeWidth() evaluates its two bounds
 * separately.
 */
#include "model/sources/VerilogExpression.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

using source_scan::isSpace;
using source_scan::skipSpace;

// The low `width` bits set: 4 gives 0xF. Width 64 needs its own branch, because shifting a 64-bit
// value by 64 is undefined in C++.
uint64_t maskOf(int width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

// Reads the low `width` bits as two's complement; `width` must be 1 to 64. Flipping the sign bit
// and then subtracting it leaves non-negative values alone and carries a set sign bit upwards: 0xE
// at 4 bits becomes 0x6, and 0x6 - 0x8 is -2.
int64_t signExtend(uint64_t bits, int width) {
    const uint64_t sign = uint64_t{1} << (width - 1);
    return static_cast<int64_t>(((bits & maskOf(width)) ^ sign) - sign);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A dollar sign may continue a name but not start one; at the start of a token it marks a system
// function instead.
bool isNameChar(char c) {
    return source_scan::isWord(c) || c == '$';
}

std::string_view trimmedText(std::string_view text) {
    const std::size_t start = skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > start && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- Tokens -------------------------------------------------------------------------------------------------------

enum class Tok { End, Number, Name, Macro, System, Punct, Unreadable };

// `text` is a view into the source being read, so a token must not outlive that source.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    Constant value;      // of a number
    std::string problem; // of a number that has no value, or of something that is not read
};

// The operators, longest first so that the longest one at a place is taken.
constexpr std::array<std::string_view, 17> kLongOperators = {
    "<<<", ">>>", "===", "!==", "**", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "~&", "~|", "~^", "^~"};
constexpr std::string_view kShortOperators = "+-*/%<>!~&|^?:(),{}[]";

// Splits the text into tokens with one token of lookahead: the constructor reads the first one,
// and each take() hands out the current token and reads the next. Comments are not recognised, so
// they have to be blanked beforehand; a leftover slash would arrive as a division operator.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) { advance(); }

    const Token& peek() const { return current_; }
    bool peekIs(std::string_view punct) const { return current_.kind == Tok::Punct && current_.text == punct; }
    // The token is moved out before advance() overwrites `current_`. A reference obtained from
    // peek() therefore shows the following token after this call.
    Token take() {
        Token taken = std::move(current_);
        advance();
        return taken;
    }

private:
    void advance();
    Token number(std::size_t start);
    Token based(std::size_t start, std::size_t quote, std::string_view size);
    // Moves the read position to `end` and returns the text from `start` up to there. Every token
    // is cut here, so the position cannot drift from the text handed out.
    Token until(std::size_t start, std::size_t end, Tok kind) {
        pos_ = end;
        Token token;
        token.kind = kind;
        token.text = text_.substr(start, end - start);
        return token;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Token current_;
};

// Resetting `current_` first makes End the answer at the end of the text, however often it is
// asked for. Each other branch consumes at least one character, so reading always moves on.
void Lexer::advance() {
    pos_ = skipSpace(text_, pos_);
    current_ = Token{};
    if (pos_ >= text_.size()) {
        return;
    }
    const std::size_t start = pos_;
    const char c = text_[start];
    std::size_t end = start + 1;
    // A leading apostrophe is a based number without a size, such as 'hff; number() then finds no
    // digits before the quote.
    if (isDigit(c) || c == '\'') {
        current_ = number(start);
    } else if (isNameStart(c)) {
        while (end < text_.size() && isNameChar(text_[end])) {
            ++end;
        }
        current_ = until(start, end, Tok::Name);
    } else if (c == '\\') { // an escaped name runs to the next white space
        while (end < text_.size() && !isSpace(text_[end])) {
            ++end;
        }
        current_ = until(start, end, Tok::Name);
        // The backslash is not part of the name, so an escaped name and the same name written
        // plainly find the same parameter.
        current_.text.remove_prefix(1);
    } else if (c == '`' || c == '$') {
        while (end < text_.size() && isNameChar(text_[end])) {
            ++end;
        }
        current_ = until(start, end, c == '`' ? Tok::Macro : Tok::System);
    } else if (c == '"') {
        const std::size_t close = text_.find('"', start + 1);
        current_ = until(start, close == std::string_view::npos ? text_.size() : close + 1, Tok::Unreadable);
        current_.problem = "a string is not a number";
    } else {
        for (std::string_view op : kLongOperators) {
            if (op.front() == c && text_.substr(start).starts_with(op)) {
                current_ = until(start, start + op.size(), Tok::Punct);
                return;
            }
        }
        current_ = until(start, end, kShortOperators.find(c) != std::string_view::npos ? Tok::Punct : Tok::Unreadable);
        if (current_.kind == Tok::Unreadable) {
            current_.problem = "'" + std::string(current_.text) + "' is not read";
        }
    }
}

// A simple decimal number (32 bits, signed), a sized or based one ("4'd8", "8'hff", "'sb101", "16 'h 1_000"), or a
// real number, which is not read.
Token Lexer::number(std::size_t start) {
    std::size_t end = start;
    while (end < text_.size() && (isDigit(text_[end]) || (end > start && text_[end] == '_'))) {
        ++end;
    }
    const std::string_view digits = text_.substr(start, end - start);
    // White space may separate the size from the apostrophe, so the look ahead skips it. `end`
    // itself stays put, which lets a plain number end right after its digits.
    const std::size_t quote = skipSpace(text_, end);
    if (quote < text_.size() && text_[quote] == '\'') {
        return based(start, quote, digits);
    }
    if (end < text_.size() && (text_[end] == '.' || lower(text_[end]) == 'e')) {
        while (end < text_.size() && (isNameChar(text_[end]) || text_[end] == '.' ||
                                      ((text_[end] == '+' || text_[end] == '-') && lower(text_[end - 1]) == 'e'))) {
            ++end;
        }
        Token token = until(start, end, Tok::Unreadable);
        token.problem = "real numbers are not read";
        return token;
    }
    Token token = until(start, end, Tok::Number);
    uint64_t value = 0;
    for (const char d : digits) {
        if (d != '_') {
            // Capping at 2^32 on every digit keeps a long run of digits from wrapping round to a
            // small value that would pass the check below.
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(d - '0'), uint64_t{1} << 32);
        }
    }
    if (value > 0x7FFFFFFF) {
        // The token stays a Number with a problem attached; primary() checks the problem before it
        // uses the value.
        token.problem = std::string(digits) + " does not fit in 32 bits";
    }
    token.value = Constant{value, 32, true};
    return token;
}

// Reads the part from the apostrophe on; `size` holds the digits before it and is empty when there
// are none. The value is built in 64 bits and then cut to the width, so 4'hFF gives 15, whereas an
// unsized number that needs more than 32 bits is refused.
Token Lexer::based(std::size_t start, std::size_t quote, std::string_view size) {
    std::size_t at = quote + 1;
    const bool isSigned = at < text_.size() && lower(text_[at]) == 's';
    at += isSigned ? 1 : 0;
    const char base = at < text_.size() ? lower(text_[at]) : '\0';
    // Zero stands for a base that is not a power of two: decimal if the letter is d, otherwise no
    // known base.
    const int bitsPerDigit = base == 'b' ? 1 : base == 'o' ? 3 : base == 'h' ? 4 : 0;
    if (bitsPerDigit == 0 && base != 'd') {
        // SystemVerilog's '0, '1, 'x and 'z, or no number at all.
        Token token = until(start, std::min(text_.size(), at + 1), Tok::Unreadable);
        token.problem = std::string(token.text) + " is not read";
        return token;
    }
    const std::size_t digitsStart = skipSpace(text_, at + 1);
    std::size_t end = digitsStart;
    // Letters beyond the base are taken in as well, so that 4'b12 is reported as one number with a
    // wrong digit rather than split into two tokens.
    while (end < text_.size() && (isNameChar(text_[end]) || text_[end] == '?') && text_[end] != '$') {
        ++end;
    }
    Token token = until(start, end, Tok::Number);
    const std::string_view digits = text_.substr(digitsStart, end - digitsStart);
    if (digits.empty() || digits.front() == '_') {
        token.kind = Tok::Unreadable;
        token.problem = "the number " + std::string(token.text) + " has no digits";
        return token;
    }
    int width = 32;
    if (!size.empty()) {
        uint64_t bits = 0;
        for (const char d : size) {
            if (d != '_') {
                // The cap only has to lie above 64: a size of 99999 stays at 1000 and is refused,
                // and no length of size can overflow.
                bits = std::min<uint64_t>(bits * 10 + static_cast<uint64_t>(d - '0'), 1000);
            }
        }
        if (bits == 0 || bits > 64) {
            token.problem = bits == 0 ? "a number of zero bits" : "numbers wider than 64 bits are not read";
            return token;
        }
        width = static_cast<int>(bits);
    }
    const uint64_t radix = bitsPerDigit == 0 ? 10 : uint64_t{1} << bitsPerDigit;
    uint64_t value = 0;
    bool unknownBits = false;
    bool lostBits = false; // beyond 64 bits
    for (const char d : digits) {
        const char l = lower(d);
        if (l == '_') {
            continue;
        }
        if (l == 'x' || l == 'z' || l == '?') {
            unknownBits = true;
            // The digit is left out of the value without shifting it. That does no harm, as the
            // problem set after the loop keeps the value from being used.
            continue;
        }
        // A letter past f gets the radix itself as its digit, which makes the check below refuse
        // it in every base.
        const uint64_t digit = isDigit(l) ? static_cast<uint64_t>(l - '0')
                                          : (l >= 'a' && l <= 'f' ? static_cast<uint64_t>(l - 'a' + 10) : radix);
        if (digit >= radix) {
            token.problem = "'" + std::string(1, d) + "' is no digit of " + std::string(token.text);
            return token;
        }
        // Tests before multiplying whether value * radix + digit would pass 2^64 - 1, since the
        // wrapped result no longer shows it. The flag sticks once set and counts only for numbers
        // without a size.
        lostBits = lostBits || value > (~uint64_t{0} - digit) / radix;
        value = value * radix + digit; // wraps: the bits that stay are the low ones, as truncation keeps them
    }
    if (unknownBits) {
        token.problem = std::string(token.text) + " has x or z bits";
    } else if (size.empty() && (lostBits || value > 0xFFFFFFFF)) {
        token.problem = std::string(token.text) + " does not fit in 32 bits";
    }
    token.value = Constant{value & maskOf(width), width, isSigned};
    return token;
}

// ---- Syntax tree --------------------------------------------------------------------------------------------------

enum class Op {
    // Also stands for a parameter, whose finished value is copied into the node.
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

// One operation of the tree. `a`, `b` and `c` are indices into the node vector, -1 where there is
// no such operand; indices stay valid while the vector grows, which pointers would not. In a
// Conditional they are the condition, the value when true and the value when false.
struct Node {
    Op op = Op::Literal;
    int a = -1;
    int b = -1;
    int c = -1;
    Constant value; // a literal's; the self-determined width and signedness of every other node
    // Levels from this node down to its deepest leaf, counting itself. Parser::add() computes it
    // and bounds it, because the evaluator recurses once per level.
    int depth = 1;
};

struct BinaryOperator {
    std::string_view text;
    Op op;
    int precedence; // binds tighter when higher; every binary operator associates to the left
};

// The case equalities === and !== share the operations of == and !=: numbers with x or z bits are
// refused during parsing, so the two kinds cannot differ here.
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

// Several of these spellings are binary operators too. Position decides: unary() looks here where
// an operand must start, binary() looks in the other table once an operand is complete.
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
    // The scope and the node vector are held by reference and must outlive the parser. Indices
    // returned refer to that vector.
    Parser(std::string_view text, const ConstantScope& scope, std::vector<Node>& nodes)
        : lexer_(text), scope_(scope), nodes_(nodes) {}

    // The root node, or -1 with the problem.
    int parseWhole() {
        const int root = conditional();
        // An operand may be followed by something no rule consumes, as in "3 4"; without this
        // check the rest would be dropped silently.
        if (root >= 0 && lexer_.peek().kind != Tok::End) {
            return fail(unexpected(lexer_.peek()));
        }
        return root;
    }
    const std::string& problem() const { return problem_; }

private:
    int conditional();
    int binary(int minPrecedence);
    int unary();
    int primary();
    int systemCall(const Token& name);
    bool expect(std::string_view punct) {
        if (lexer_.peekIs(punct)) {
            lexer_.take();
            return true;
        }
        fail(lexer_.peek().kind == Tok::End ? "'" + std::string(punct) + "' is missing" : unexpected(lexer_.peek()));
        return false;
    }
    // Appends a node whose children are already in the vector, which is what lets sizeNodes() work
    // in a single forward pass. The depth limit here catches long chains such as 1+1+1+..., which
    // the parser reads in a loop but which grow one level deeper with each operator.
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
    // Keeps the first problem only, as later ones are mere consequences of it, and returns -1 so
    // that callers can fail in one statement.
    int fail(std::string why) {
        if (problem_.empty()) {
            problem_ = std::move(why);
        }
        return -1;
    }
    // A token's own problem says more than its position does, so it takes precedence: a stray
    // string reports that it is not a number.
    static std::string unexpected(const Token& token) {
        if (!token.problem.empty()) {
            return token.problem;
        }
        return token.kind == Tok::End ? "the expression ends too early"
                                      : "'" + std::string(token.text) + "' is not expected here";
    }

    Lexer lexer_;
    const ConstantScope& scope_;
    std::vector<Node>& nodes_;
    std::string problem_;
    // Open calls of conditional() and unary(), bounding the recursion of the parser itself. Node
    // depth cannot do this, since parentheses create no nodes: each pair adds two calls here and
    // nothing to the tree. Failing paths leave the count raised, which is harmless as a failure
    // ends the parse.
    int nesting_ = 0;
};

// The lowest level of the grammar. Both branches are read by this same method, so ?: groups to the
// right: a ? b : c ? d : e has the second choice as its false branch.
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
        const int whenFalse = conditional();
        node = whenFalse < 0 ? -1 : add(Node{Op::Conditional, node, whenTrue, whenFalse, {}, 1});
    }
    --nesting_;
    return node;
}

// Precedence climbing: reads an operand, then keeps absorbing operators that bind at least as
// tightly as `minPrecedence`. In 1+2*3 the call for the right side of + starts at 10, takes the *
// and returns 2*3 as one operand.
int Parser::binary(int minPrecedence) {
    int left = unary();
    while (left >= 0 && lexer_.peek().kind == Tok::Punct) {
        const auto found = std::find_if(kBinaryOperators.begin(), kBinaryOperators.end(),
                                        [&](const BinaryOperator& op) { return op.text == lexer_.peek().text; });
        if (found == kBinaryOperators.end() || found->precedence < minPrecedence) {
            break;
        }
        lexer_.take();
        // One level higher keeps operators of equal rank out of the right operand, so 8-4-2 is
        // (8-4)-2, which is 2.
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
        // Recursing here, not into binary(), makes a prefix operator bind tighter than any binary
        // one: -2**2 is (-2)**2, which is 4.
        const int operand = unary();
        node = operand < 0 ? -1 : add(Node{found->op, operand, -1, -1, {}, 1});
    } else {
        node = primary();
    }
    --nesting_;
    return node;
}

// Consumes one operand. The token is taken first, so the peeks in the Name case look at what
// follows the name.
int Parser::primary() {
    const Token token = lexer_.take();
    switch (token.kind) {
    case Tok::Number:
        if (!token.problem.empty()) {
            return fail(token.problem);
        }
        return add(Node{Op::Literal, -1, -1, -1, token.value, 1});
    case Tok::Name: {
        const std::string name(token.text);
        if (lexer_.peekIs("[")) {
            return fail("selects of " + name + " are not read");
        }
        if (lexer_.peekIs("(")) {
            return fail("function calls are not read: " + name);
        }
        const auto found = scope_.parameters.find(name);
        if (found == scope_.parameters.end()) {
            return fail(name + " is not a parameter of the module");
        }
        // A known parameter may itself have failed to evaluate; its problem is passed on with its
        // name in front, so a chain of parameters shows where the trouble began.
        if (!found->second.value) {
            return fail(name + ": " + found->second.problem);
        }
        // The constant goes in with its own width and signedness, so a parameter takes part in
        // sizing just as a number written in its place would.
        return add(Node{Op::Literal, -1, -1, -1, *found->second.value, 1});
    }
    // Macros are not expanded here: one that is still in the text ends the parse, and the scope
    // may supply the reason.
    case Tok::Macro: {
        const std::string name(token.text.substr(1));
        const auto found = scope_.macroProblems.find(name);
        return fail("`" + name + " " +
                    (found != scope_.macroProblems.end() ? found->second : "is not defined in this file"));
    }
    case Tok::System:
        return systemCall(token);
    case Tok::Punct:
        if (token.text == "(") {
            const int inner = conditional();
            // Parentheses only group; the inner node is returned as it is, and its operands still
            // take the width of the surrounding expression.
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

// Accepts one argument only: a comma behind it fails where the closing parenthesis is expected.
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

// ---- Sizing and evaluation ----------------------------------------------------------------------------------------

// The width and signedness each node has on its own, as Verilog sizes expressions: arithmetic and bitwise operators
// take the wider operand's width and are signed only when both operands are; comparisons, logical and reduction
// operators give one unsigned bit; shifts and powers take their left operand's type; $clog2 gives an integer.
void sizeNodes(std::vector<Node>& nodes) {
    // A single pass is enough because children stand before their parents, so operand types are
    // final when they are read. The vector must not grow during it, as `a`, `b` and `c` point into
    // it.
    for (Node& node : nodes) {
        const Constant* a = node.a >= 0 ? &nodes[static_cast<std::size_t>(node.a)].value : nullptr;
        const Constant* b = node.b >= 0 ? &nodes[static_cast<std::size_t>(node.b)].value : nullptr;
        const Constant* c = node.c >= 0 ? &nodes[static_cast<std::size_t>(node.c)].value : nullptr;
        switch (node.op) {
        case Op::Literal:
            break;
        case Op::Negate:
        case Op::Identity:
        case Op::BitNot:
        case Op::Power:
        case Op::ShiftLeft:
        case Op::ShiftRight:
        case Op::ShiftRightArithmetic:
            node.value = Constant{0, a->width, a->isSigned};
            break;
        case Op::ToSigned:
        case Op::ToUnsigned:
            node.value = Constant{0, a->width, node.op == Op::ToSigned};
            break;
        case Op::Clog2:
            node.value = Constant{0, 32, true};
            break;
        case Op::Multiply:
        case Op::Divide:
        case Op::Modulo:
        case Op::Add:
        case Op::Subtract:
        case Op::BitAnd:
        case Op::BitXor:
        case Op::BitXnor:
        case Op::BitOr:
            node.value = Constant{0, std::max(a->width, b->width), a->isSigned && b->isSigned};
            break;
        case Op::Conditional:
            // The condition has no say in the type, but both branches do, whichever is chosen
            // later: 1 ? 4'd5 : 8'd0 is 8 bits wide.
            node.value = Constant{0, std::max(b->width, c->width), b->isSigned && c->isSigned};
            break;
        default: // comparisons, logical and reduction operators
            node.value = Constant{0, 1, false};
            break;
        }
    }
}

// Evaluates nodes at the width and signedness their context gives them: a context-determined operand takes its
// expression's, a self-determined one (the operand of a reduction or logical operator, a shift count, an exponent, a
// condition, the argument of a system function) keeps its own.
class Evaluator {
public:
    explicit Evaluator(const std::vector<Node>& nodes) : nodes_(nodes) {}

    // Computes a node at the given width. Callers never pass less than the node's own width, and
    // pass `isSigned` only if the node is signed itself. Results carry no bits above `width`,
    // which the reductions, comparisons and right shifts rely on.
    std::optional<uint64_t> at(int index, int width, bool isSigned);
    const std::string& problem() const { return problem_; }

private:
    const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    // For self-determined operands: the surrounding width does not reach them.
    std::optional<uint64_t> self(int index) {
        const Constant& own = node(index).value;
        return at(index, own.width, own.isSigned);
    }
    std::optional<uint64_t> fail(std::string why) {
        if (problem_.empty()) {
            problem_ = std::move(why);
        }
        return std::nullopt;
    }
    std::optional<uint64_t> power(const Node& n, int width, bool isSigned);
    std::optional<uint64_t> comparison(const Node& n);
    std::optional<uint64_t> divide(const Node& n, int width, bool isSigned);

    const std::vector<Node>& nodes_;
    std::string problem_;
};

std::optional<uint64_t> Evaluator::at(int index, int width, bool isSigned) {
    const Node& n = node(index);
    const uint64_t mask = maskOf(width);
    // An operand narrower than its context is sign-extended when the context is signed, else zero-extended.
    const auto extend = [&](uint64_t bits, int from) {
        return (isSigned ? static_cast<uint64_t>(signExtend(bits, from)) : bits & maskOf(from)) & mask;
    };
    switch (n.op) {
    case Op::Literal:
        return extend(n.value.bits, n.value.width);
    case Op::ToSigned:
    case Op::ToUnsigned: {
        const std::optional<uint64_t> a = self(n.a);
        // The argument was computed at its own width; only here does the result meet the context.
        // $signed(4'hF) in a signed 8-bit context becomes 0xFF, and $unsigned(4'hF) in an unsigned
        // one stays 0x0F.
        return a ? std::optional(extend(*a, n.value.width)) : std::nullopt;
    }
    case Op::Clog2: {
        const std::optional<uint64_t> a = self(n.a);
        // The smallest n with 2^n at or above the argument, taken as unsigned. It is the bit
        // length of the argument less one: 8 gives the length of 7, which is 3, and 9 gives the
        // length of 8, which is 4. Zero is caught first, as subtracting one would wrap.
        return a ? std::optional<uint64_t>(*a <= 1 ? 0 : 64 - std::countl_zero(*a - 1)) : std::nullopt;
    }
    case Op::Negate:
    case Op::Identity:
    case Op::BitNot: {
        const std::optional<uint64_t> a = at(n.a, width, isSigned);
        if (!a) {
            return std::nullopt;
        }
        // Negation wraps in 64 bits and is cut to the width: -1 at 8 bits is 0xFF.
        return (n.op == Op::Negate ? uint64_t{0} - *a : n.op == Op::BitNot ? ~*a : *a) & mask;
    }
    case Op::LogicalNot:
    case Op::ReduceAnd:
    case Op::ReduceNand:
    case Op::ReduceOr:
    case Op::ReduceNor:
    case Op::ReduceXor:
    case Op::ReduceXnor: {
        const std::optional<uint64_t> a = self(n.a);
        if (!a) {
            return std::nullopt;
        }
        const int operandWidth = node(n.a).value.width;
        bool bit = false;
        switch (n.op) {
        case Op::LogicalNot:
            return *a == 0 ? 1 : 0;
        case Op::ReduceAnd:
        case Op::ReduceNand:
            // All bits are set only in relation to the operand's own width, so 4'hF reduces to 1
            // although its upper 60 bits here are zero.
            bit = *a == maskOf(operandWidth);
            break;
        case Op::ReduceOr:
        case Op::ReduceNor:
            bit = *a != 0;
            break;
        default:
            bit = (std::popcount(*a) & 1) != 0;
            break;
        }
        const bool inverted = n.op == Op::ReduceNand || n.op == Op::ReduceNor || n.op == Op::ReduceXnor;
        return bit != inverted ? 1 : 0;
    }
    case Op::Power:
        return power(n, width, isSigned);
    case Op::ShiftLeft:
    case Op::ShiftRight:
    case Op::ShiftRightArithmetic: {
        // The shifted value is computed at the context's width, so a carry survives in a wider
        // one: 4'd15 + 4'd1 >> 1 is 0 at 4 bits but 8 at 8 bits.
        const std::optional<uint64_t> a = at(n.a, width, isSigned);
        const std::optional<uint64_t> count = a ? self(n.b) : std::nullopt; // the count is always unsigned
        if (!count) {
            return std::nullopt;
        }
        const bool arithmetic = n.op == Op::ShiftRightArithmetic && isSigned;
        const bool fill = arithmetic && signExtend(*a, width) < 0;
        // Must come before the shifts below, since C++ leaves a shift by 64 or more undefined.
        // Everything is shifted out, leaving zeros or copies of the sign.
        if (*count >= static_cast<uint64_t>(width)) {
            return fill ? mask : 0;
        }
        if (n.op == Op::ShiftLeft) {
            return (*a << *count) & mask;
        }
        const uint64_t shifted = *a >> *count;
        // Sets the places vacated at the top. For 0xF0 >>> 2 at 8 bits, 0x3C is joined with the
        // bits outside 0x3F, 0xC0, giving 0xFC, or -4.
        return fill ? (shifted | ~(mask >> *count)) & mask : shifted;
    }
    case Op::Divide:
    case Op::Modulo:
        return divide(n, width, isSigned);
    case Op::Multiply:
    case Op::Add:
    case Op::Subtract:
    case Op::BitAnd:
    case Op::BitXor:
    case Op::BitXnor:
    case Op::BitOr: {
        const std::optional<uint64_t> a = at(n.a, width, isSigned);
        const std::optional<uint64_t> b = a ? at(n.b, width, isSigned) : std::nullopt;
        if (!b) {
            return std::nullopt;
        }
        switch (n.op) {
        case Op::Multiply:
            return (*a * *b) & mask;
        case Op::Add:
            return (*a + *b) & mask;
        case Op::Subtract:
            return (*a - *b) & mask;
        case Op::BitAnd:
            return *a & *b;
        case Op::BitXor:
            return *a ^ *b;
        case Op::BitXnor:
            return ~(*a ^ *b) & mask;
        default:
            return *a | *b;
        }
    }
    case Op::LogicalAnd:
    case Op::LogicalOr: {
        // The right operand is not needed once the left one decides, so x there does not matter.
        const std::optional<uint64_t> a = self(n.a);
        if (!a) {
            return std::nullopt;
        }
        // True when the left side settles the result: non-zero for ||, zero for &&. So 0 && 1/0 is
        // 0 and the division is never computed.
        if ((*a != 0) == (n.op == Op::LogicalOr)) {
            return *a != 0 ? 1 : 0;
        }
        const std::optional<uint64_t> b = self(n.b);
        return b ? std::optional<uint64_t>(*b != 0 ? 1 : 0) : std::nullopt;
    }
    case Op::Conditional: {
        const std::optional<uint64_t> condition = self(n.a);
        // Only the chosen branch is evaluated, so N == 0 ? 0 : 8 / N works for an N of zero. The
        // other branch still has to parse.
        return condition ? at(*condition != 0 ? n.b : n.c, width, isSigned) : std::nullopt;
    }
    default:
        return comparison(n);
    }
}

std::optional<uint64_t> Evaluator::power(const Node& n, int width, bool isSigned) {
    const std::optional<uint64_t> base = at(n.a, width, isSigned);
    const std::optional<uint64_t> exponent = base ? self(n.b) : std::nullopt;
    if (!exponent) {
        return std::nullopt;
    }
    const Constant& exponentType = node(n.b).value;
    const uint64_t mask = maskOf(width);
    // The exponent is self-determined, so its sign is judged by its own type and not by that of
    // the result.
    if (exponentType.isSigned && signExtend(*exponent, exponentType.width) < 0) {
        // A negative exponent leaves only 1 and -1 whole; zero to it is x.
        if (*base == 0) {
            return fail("zero to a negative power");
        }
        if (*base == 1) {
            return 1;
        }
        if (isSigned && *base == mask) {
            // An odd power of -1 is -1, an even one is 1; the lowest bit tells parity for negative
            // two's complement numbers too.
            return (*exponent & 1) != 0 ? mask : 1;
        }
        return 0;
    }
    uint64_t result = 1;
    uint64_t square = *base;
    // Squaring takes one round per bit of the exponent, at most 64. For 3**5 the result goes 3,
    // stays 3 while the square reaches 81, then becomes 243. Products wrap at 2^64, which leaves
    // the low bits that the mask keeps correct. An exponent of zero skips the loop and gives 1.
    for (uint64_t rest = *exponent; rest != 0; rest >>= 1) {
        if ((rest & 1) != 0) {
            result *= square;
        }
        square *= square;
    }
    return result & mask;
}

std::optional<uint64_t> Evaluator::divide(const Node& n, int width, bool isSigned) {
    const std::optional<uint64_t> a = at(n.a, width, isSigned);
    const std::optional<uint64_t> b = a ? at(n.b, width, isSigned) : std::nullopt;
    if (!b) {
        return std::nullopt;
    }
    if (*b == 0) {
        return fail("division by zero");
    }
    const uint64_t mask = maskOf(width);
    const bool quotient = n.op == Op::Divide;
    if (!isSigned) {
        // One unsigned operand makes the whole division unsigned: -8 / 4'd2 divides 4294967288 by
        // 2 and gives 2147483644.
        return quotient ? *a / *b : *a % *b;
    }
    const int64_t x = signExtend(*a, width);
    const int64_t y = signExtend(*b, width);
    // Negating without a division avoids the smallest 64-bit integer divided by -1, which
    // overflows in C++. At 8 bits, -128 / -1 wraps to -128.
    if (y == -1) { // also where the quotient does not fit and wraps
        return quotient ? (uint64_t{0} - *a) & mask : 0;
    }
    // C++ division rounds towards zero and the remainder takes the sign of the left operand: -7 /
    // 2 is -3 and -7 % 2 is -1.
    return static_cast<uint64_t>(quotient ? x / y : x % y) & mask;
}

// Operands are sized against each other and not by the context, which only sees the one-bit
// result. If either is unsigned, both are compared as unsigned: -1 < 4'd1 is false, as -1 reads as
// 4294967295.
std::optional<uint64_t> Evaluator::comparison(const Node& n) {
    const Constant& left = node(n.a).value;
    const Constant& right = node(n.b).value;
    const int width = std::max(left.width, right.width);
    const bool isSigned = left.isSigned && right.isSigned;
    const std::optional<uint64_t> a = at(n.a, width, isSigned);
    const std::optional<uint64_t> b = a ? at(n.b, width, isSigned) : std::nullopt;
    if (!b) {
        return std::nullopt;
    }
    const auto less = [&](uint64_t x, uint64_t y) {
        return isSigned ? signExtend(x, width) < signExtend(y, width) : x < y;
    };
    bool result = false;
    switch (n.op) {
    case Op::Less:
        result = less(*a, *b);
        break;
    case Op::LessEqual:
        result = !less(*b, *a);
        break;
    case Op::Greater:
        result = less(*b, *a);
        break;
    case Op::GreaterEqual:
        result = !less(*a, *b);
        break;
    case Op::Equal:
        result = *a == *b;
        break;
    default:
        result = *a != *b;
        break;
    }
    return result ? 1 : 0;
}

} // namespace

// An unsigned 64-bit constant with its top bit set comes out negative here; integerOf() is the
// variant that refuses it.
int64_t Constant::asSigned() const {
    return isSigned ? signExtend(bits, width) : static_cast<int64_t>(bits);
}

Evaluation evaluate(std::string_view text, const ConstantScope& scope, int contextWidth) {
    // Caught before parsing so that an empty text gets its own message instead of one about an
    // expression ending too early.
    if (skipSpace(text, 0) == text.size()) {
        return Evaluation::failed("there is no value");
    }
    std::vector<Node> nodes;
    Parser parser(text, scope, nodes);
    const int root = parser.parseWhole();
    if (root < 0) {
        return Evaluation::failed(parser.problem());
    }
    sizeNodes(nodes);
    const Constant& own = nodes[static_cast<std::size_t>(root)].value;
    // The context can widen the expression but not narrow it, and 64 bits is the limit: 4'd15 +
    // 4'd1 gives 0 on its own and 16 in a context of 8 bits. Signedness comes from the expression
    // alone.
    const int width = std::clamp(contextWidth, own.width, 64);
    Evaluator evaluator(nodes);
    const std::optional<uint64_t> bits = evaluator.at(root, width, own.isSigned);
    if (!bits) {
        return Evaluation::failed(evaluator.problem());
    }
    return Evaluation::of(Constant{*bits & maskOf(width), width, own.isSigned});
}

std::optional<int64_t> integerOf(const Constant& constant) {
    if (constant.isSigned) {
        return constant.asSigned();
    }
    // Signed constants fit in every case; an unsigned one fails to only from 2^63 on.
    if (constant.bits > static_cast<uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(constant.bits);
}

namespace {

// Where the colon between the two bounds of a range stands: outside parentheses, brackets and braces, and not the
// colon of a ?: in the first bound. Nothing when there is no such colon; `balanced` tells whether every opener is
// closed.
std::size_t rangeColon(std::string_view text, bool& balanced) {
    int64_t depth = 0;
    int64_t questions = 0;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A closer without an opener drops the depth to -1, which ends the loop below and
            // counts as unbalanced.
            depth = depth > 0 ? depth - 1 : -1;
        } else if (depth == 0 && c == '?') {
            ++questions;
        } else if (depth == 0 && c == ':' && colon == std::string_view::npos) {
            // A colon with a question mark still open belongs to that ?: and uses it up. In "W ? 7
            // : 3 : 0" the first colon does so, and the second is the one returned.
            colon = questions == 0 ? i : colon;
            questions = questions == 0 ? 0 : questions - 1;
        }
        if (depth < 0) {
            break;
        }
    }
    balanced = depth == 0;
    return colon;
}

} // namespace

// The number of bits between two bounds, both included, in either order: 7:0 and 0:7 both give 8.
// A failed bound passes its problem on.
RangeWidth rangeWidth(std::string_view text, const ConstantScope& scope) {
    bool balanced = true;
    const std::size_t colon = rangeColon(text, balanced);
    if (!balanced) {
        return {std::nullopt, "its parentheses do not match"};
    }
    // A text without such a colon counts as one bit and is not evaluated; an empty text ends up
    // here too.
    if (colon == std::string_view::npos) {
        return {1, {}};
    }
    int64_t bounds[2] = {0, 0};
    const std::string_view texts[2] = {text.substr(0, colon), text.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        const Evaluation bound = evaluate(texts[i], scope);
        if (!bound.value) {
            return {std::nullopt, bound.problem};
        }
        const std::optional<int64_t> integer = integerOf(*bound.value);
        if (!integer) {
            return {std::nullopt, "the bound " + std::string(trimmedText(texts[i])) + " is too large"};
        }
        bounds[i] = *integer;
    }
    int64_t distance = 0;
    // Bounds far apart can overflow the subtraction itself, for instance a large positive and a
    // large negative one. The largest distance is refused as well, because adding one for the
    // inclusive count would overflow.
    if (__builtin_sub_overflow(std::max(bounds[0], bounds[1]), std::min(bounds[0], bounds[1]), &distance) ||
        distance == INT64_MAX) {
        return {std::nullopt, "the range is too wide"};
    }
    return {distance + 1, {}};
}

} // namespace ostrel::verilog
