/*
 * Evaluates constant Verilog expressions over a flat list of nodes, and measures ranges with the
 * result. evaluate() has the text parsed, lets sizeNodes() write every node's own type into its
 * value, then has an Evaluator recurse from the root: width and signedness go down, bits come back
 * up. Bits travel as uint64_t with everything above the width cleared, and a failure travels as an
 * empty optional while the evaluator keeps its reason. rangeWidth() splits its text at one colon
 * and evaluates both sides separately.
 */
#include "model/sources/verilog/VerilogExpression.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "model/sources/SourceScanning.h"
#include "model/sources/verilog/VerilogSyntaxTree.h"

namespace ostrel::verilog {

namespace {

using source_scan::isSpace;
using source_scan::skipSpace;

// Flipping the sign bit and then subtracting it carries the sign into all higher bits: for 1110 at
// width 4, 14 ^ 8 is 6, and 6 - 8 is -2. The width must be 1 to 64, since the shift is by width -
// 1.
int64_t signExtend(uint64_t bits, int width) {
    const uint64_t sign = uint64_t{1} << (width - 1);
    return static_cast<int64_t>(((bits & bitMask(width)) ^ sign) - sign);
}

// The result is a view into the caller's text and lives no longer than it. The end never moves
// below the start, so a blank text gives an empty view.
std::string_view trimmedText(std::string_view text) {
    const std::size_t start = skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > start && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// The width and signedness each node has on its own, as Verilog sizes expressions: arithmetic and bitwise operators
// take the wider operand's width and are signed only when both operands are; comparisons, logical and reduction
// operators give one unsigned bit; shifts and powers take their left operand's type; $clog2 gives an integer.
void sizeNodes(std::vector<Node>& nodes) {
    // One forward pass is enough only because it relies on operands standing before the node that
    // uses them: their types must be settled when they are read here. A negative index means the
    // node has no such operand.
    for (Node& node : nodes) {
        const Constant* a = node.a >= 0 ? &nodes[static_cast<std::size_t>(node.a)].value : nullptr;
        const Constant* b = node.b >= 0 ? &nodes[static_cast<std::size_t>(node.b)].value : nullptr;
        const Constant* c = node.c >= 0 ? &nodes[static_cast<std::size_t>(node.c)].value : nullptr;
        switch (node.op) {
        // A literal arrives with its type and bits, and at() reads both later. For the other nodes
        // only the type matters, so their bits are set to 0.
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
        // The condition in a has no say in the type; only the two branches do, whichever of them
        // is chosen later.
        case Op::Conditional:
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

    std::optional<uint64_t> at(int index, int width, bool isSigned);
    const std::string& problem() const { return problem_; }

private:
    const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    // Evaluates a node at the type sizeNodes() gave it, so that pass has to run before any
    // evaluation.
    std::optional<uint64_t> self(int index) {
        const Constant& own = node(index).value;
        return at(index, own.width, own.isSigned);
    }
    // Keeps only the first reason and returns the empty optional, so that callers can fail in one
    // statement.
    std::optional<uint64_t> fail(std::string why) {
        if (problem_.empty()) {
            problem_ = std::move(why);
        }
        return std::nullopt;
    }
    std::optional<uint64_t> power(const Node& n, int width, bool isSigned);
    std::optional<uint64_t> comparison(const Node& n);
    std::optional<uint64_t> divide(const Node& n, int width, bool isSigned);

    // Held by reference: the node list must outlive the evaluator and keep its types while it is
    // in use.
    const std::vector<Node>& nodes_;
    std::string problem_;
};

// The width handed in is at least the node's own, because a context takes the widest of its
// operands. The recursion follows the nesting of the expression, and each case hands an operand's
// failure straight up.
std::optional<uint64_t> Evaluator::at(int index, int width, bool isSigned) {
    const Node& n = node(index);
    const uint64_t mask = bitMask(width);
    // An operand narrower than its context is sign-extended when the context is signed, else zero-extended.
    const auto extend = [&](uint64_t bits, int from) {
        // Extending 1110 from 4 to 8 bits gives 0xFE in a signed context and 0x0E in an unsigned
        // one. The outer mask cuts the 64-bit sign extension back to the context's width.
        return (isSigned ? static_cast<uint64_t>(signExtend(bits, from)) : bits & bitMask(from)) & mask;
    };
    switch (n.op) {
    case Op::Literal:
        return extend(n.value.bits, n.value.width);
    // The argument is worked out at its own size, then widened by the context's signedness and not
    // by the conversion's. In $signed(4'hE) + 8'd1 the sum is unsigned, so the operand becomes
    // 0x0E and the result is 15.
    case Op::ToSigned:
    case Op::ToUnsigned: {
        const std::optional<uint64_t> a = self(n.a);
        return a ? std::optional(extend(*a, n.value.width)) : std::nullopt;
    }
    case Op::Clog2: {
        const std::optional<uint64_t> a = self(n.a);
        // The bit length of the argument less one is the rounded-up logarithm: for 9, 8 has 60
        // leading zeros and gives 4; for 8, 7 has 61 and gives 3. Zero is taken out first because
        // 0 - 1 would wrap and give 64.
        return a ? std::optional<uint64_t>(*a <= 1 ? 0 : 64 - std::countl_zero(*a - 1)) : std::nullopt;
    }
    case Op::Negate:
    case Op::Identity:
    case Op::BitNot: {
        // The operand is widened before the operator is applied: ~4'h0 in an 8-bit context is
        // 0xFF, not 0x0F.
        const std::optional<uint64_t> a = at(n.a, width, isSigned);
        if (!a) {
            return std::nullopt;
        }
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
        // "All ones" is judged at the operand's own width, so &4'hF is 1 even inside a wider
        // expression. The one-bit result needs no extension, being 0 or 1 at any width.
        const int operandWidth = node(n.a).value.width;
        bool bit = false;
        switch (n.op) {
        case Op::LogicalNot:
            return *a == 0 ? 1 : 0;
        case Op::ReduceAnd:
        case Op::ReduceNand:
            bit = *a == bitMask(operandWidth);
            break;
        case Op::ReduceOr:
        case Op::ReduceNor:
            bit = *a != 0;
            break;
        default:
            // An odd number of set bits makes the exclusive or of all bits 1; the inverted forms
            // share these cases and are flipped below.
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
        const std::optional<uint64_t> a = at(n.a, width, isSigned);
        const std::optional<uint64_t> count = a ? self(n.b) : std::nullopt; // the count is always unsigned
        if (!count) {
            return std::nullopt;
        }
        // The sign is shifted in only when the context is signed too; in an unsigned expression
        // >>> works like >>.
        const bool arithmetic = n.op == Op::ShiftRightArithmetic && isSigned;
        const bool fill = arithmetic && signExtend(*a, width) < 0;
        // Shifting a uint64_t by 64 or more is undefined in C++, so counts that push every bit out
        // are answered here: with all sign bits, or with 0.
        if (*count >= static_cast<uint64_t>(width)) {
            return fill ? mask : 0;
        }
        if (n.op == Op::ShiftLeft) {
            return (*a << *count) & mask;
        }
        const uint64_t shifted = *a >> *count;
        // The complement of the shifted mask marks the vacated top bits. For 1000 >>> 1 at width
        // 4, shifted is 0100 and the mask becomes 0111, so 1000 is added and the result is 1100.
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
        // b is tried only when a has a value, so the one test of b below covers the failure of
        // either operand.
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
            // And, or and exclusive or of two masked operands cannot set a bit above the width.
            // The complement in BitXnor can, as can a carry or borrow, so those results are
            // masked.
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
        // True when the left side settles the result: nonzero for ||, zero for &&. In 0 && 1/0 the
        // division is never evaluated and causes no failure.
        if ((*a != 0) == (n.op == Op::LogicalOr)) {
            return *a != 0 ? 1 : 0;
        }
        const std::optional<uint64_t> b = self(n.b);
        return b ? std::optional<uint64_t>(*b != 0 ? 1 : 0) : std::nullopt;
    }
    case Op::Conditional: {
        const std::optional<uint64_t> condition = self(n.a);
        // Only the chosen branch is evaluated, so a division by zero in the other one does no
        // harm. The width still comes from both branches.
        return condition ? at(*condition != 0 ? n.b : n.c, width, isSigned) : std::nullopt;
    }
    default:
        // The context's type is not passed on: a comparison sizes its operands against each other
        // and gives 0 or 1.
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
    const uint64_t mask = bitMask(width);
    // The sign of the exponent is judged by its own type, not by the type of the power, since the
    // exponent is self-determined.
    if (exponentType.isSigned && signExtend(*exponent, exponentType.width) < 0) {
        // A negative exponent leaves only 1 and -1 whole; zero to it is x.
        if (*base == 0) {
            return fail("zero to a negative power");
        }
        if (*base == 1) {
            return 1;
        }
        // All bits set means -1 only in a signed context. The lowest bit tells odd from even for
        // negative exponents as well: -3 ends in 1, so -1 to that power stays -1.
        if (isSigned && *base == mask) {
            return (*exponent & 1) != 0 ? mask : 1;
        }
        return 0;
    }
    // Squares the base once per exponent bit and multiplies in the squares whose bit is set: for 3
    // ** 5 the bits 101 pick 3 and 81, giving 243. Products wrap modulo 2^64, which leaves the low
    // bits right, so one mask at the end is enough. An exponent of 0 gives 1.
    uint64_t result = 1;
    uint64_t square = *base;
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
    const uint64_t mask = bitMask(width);
    const bool quotient = n.op == Op::Divide;
    if (!isSigned) {
        // No mask is needed: an unsigned quotient is at most a, and the remainder is less than b.
        return quotient ? *a / *b : *a % *b;
    }
    const int64_t x = signExtend(*a, width);
    const int64_t y = signExtend(*b, width);
    // Dividing INT64_MIN by -1 is undefined in C++, so the quotient is formed by unsigned
    // negation. At 4 bits, -8 / -1 wraps back to -8.
    if (y == -1) { // also where the quotient does not fit and wraps
        return quotient ? (uint64_t{0} - *a) & mask : 0;
    }
    // C++ truncates toward zero and gives the remainder the dividend's sign, as Verilog does: -7 /
    // 2 is -3 and -7 % 2 is -1.
    return static_cast<uint64_t>(quotient ? x / y : x % y) & mask;
}

// Both operands are brought to the wider width, signed only if both are. So 4'shF < 8'sd1 compares
// -1 with 1 and holds, while 4'shF < 8'd1 compares 15 with 1 and does not.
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
    // Any operator without a case of its own in at() ends up here and is read as "not equal", so a
    // new one needs a case before this point.
    default:
        result = *a != *b;
        break;
    }
    return result ? 1 : 0;
}

} // namespace

// The innermost scope wins. A parameter that was declared but has no value is found as well, and
// hides an outer one of the same name. The pointer leads into the scope's map and holds until that
// entry is removed.
const Evaluation* ConstantScope::find(const std::string& name) const {
    for (const ConstantScope* scope = this; scope != nullptr; scope = scope->outer) {
        if (const auto found = scope->parameters.find(name); found != scope->parameters.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

const std::string* ConstantScope::macroProblem(const std::string& name) const {
    for (const ConstantScope* scope = this; scope != nullptr; scope = scope->outer) {
        if (const auto found = scope->macroProblems.find(name); found != scope->macroProblems.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

// An unsigned 64-bit constant with its top bit set comes out negative here; integerOf() refuses
// such a value instead.
int64_t Constant::asSigned() const {
    return isSigned ? signExtend(bits, width) : static_cast<int64_t>(bits);
}

Evaluation evaluate(std::string_view text, const ConstantScope& scope, int contextWidth) {
    if (skipSpace(text, 0) == text.size()) {
        return Evaluation::failed("there is no value");
    }
    SyntaxTree tree = parseExpression(text, scope);
    if (tree.root < 0) {
        return Evaluation::failed(tree.problem, tree.undeclared);
    }
    std::vector<Node>& nodes = tree.nodes;
    const int root = tree.root;
    sizeNodes(nodes);
    const Constant& own = nodes[static_cast<std::size_t>(root)].value;
    // The context can widen the result but not narrow it: with an own width of 4, a context of 0
    // gives 4, 8 gives 8 and 100 gives 64. The clamp needs an own width of at most 64.
    const int width = std::clamp(contextWidth, own.width, 64);
    Evaluator evaluator(nodes);
    // The context lends only its width; whether the operands are sign-extended is decided by the
    // expression's own signedness.
    const std::optional<uint64_t> bits = evaluator.at(root, width, own.isSigned);
    if (!bits) {
        return Evaluation::failed(evaluator.problem());
    }
    return Evaluation::of(Constant{*bits & bitMask(width), width, own.isSigned});
}

std::optional<int64_t> integerOf(const Constant& constant) {
    if (constant.isSigned) {
        return constant.asSigned();
    }
    if (constant.bits > static_cast<uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(constant.bits);
}

namespace {

// Where the colon between the two bounds of a range stands: outside parentheses, brackets and braces, and not the
// colon of a ?: in the first bound nor one of a package's "::". Nothing when there is no such colon; `balanced` tells
// whether every opener is closed.
std::size_t rangeColon(std::string_view text, bool& balanced) {
    int64_t depth = 0;
    int64_t questions = 0;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A closer with nothing open sets the depth to -1, which ends the loop below and makes
            // the text unbalanced.
            depth = depth > 0 ? depth - 1 : -1;
        } else if (depth == 0 && c == '?') {
            ++questions;
        } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
            ++i; // a package's name, as in p::W
        } else if (depth == 0 && c == ':' && colon == std::string_view::npos) {
            // A colon first pays off an open question mark: in "A ? 3 : 1 : 0" the first colon
            // lowers the count to 0 and the second is the range's. The count is read here before
            // the next line lowers it. Once the colon is found later ones are passed over, so a ?:
            // in the second bound stays whole.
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

RangeWidth rangeWidth(std::string_view text, const ConstantScope& scope) {
    bool balanced = true;
    const std::size_t colon = rangeColon(text, balanced);
    if (!balanced) {
        return {std::nullopt, "its parentheses do not match"};
    }
    if (colon == std::string_view::npos) {
        // The index is not evaluated, so even one with an unknown name counts as one bit.
        return {1, {}};
    }
    int64_t bounds[2] = {0, 0};
    const std::string_view texts[2] = {text.substr(0, colon), text.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        const Evaluation bound = evaluate(texts[i], scope);
        if (!bound.value) {
            return {std::nullopt, bound.problem, bound.undeclared};
        }
        const std::optional<int64_t> integer = integerOf(*bound.value);
        if (!integer) {
            return {std::nullopt, "the bound " + std::string(trimmedText(texts[i])) + " is too large"};
        }
        bounds[i] = *integer;
    }
    // Taking the smaller bound from the larger makes 7:0 and 0:7 both 8 bits wide. Bounds far
    // apart can overflow the subtraction, and a distance of INT64_MAX would overflow when one is
    // added, so both are refused.
    int64_t distance = 0;
    if (__builtin_sub_overflow(std::max(bounds[0], bounds[1]), std::min(bounds[0], bounds[1]), &distance) ||
        distance == INT64_MAX) {
        return {std::nullopt, "the range is too wide"};
    }
    return {distance + 1, {}};
}

} // namespace ostrel::verilog
