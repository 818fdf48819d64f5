#include "model/sources/c/CExpressionReader.h"

#include "model/sources/c/CKeywords.h"
#include "model/sources/c/COperators.h"

namespace ostrel::c_source {

namespace {

// What the reading expected, told where the tokens end before it.
std::string missing(Expected expected) {
    switch (expected) {
    case Expected::Colon:
        return "'?' without ':'";
    case Expected::ClosingParenthesis:
        return "missing ')'";
    case Expected::ClosingBracket:
        return "missing ']'";
    case Expected::End:
        break;
    }
    return {};
}

class ExpressionReader {
public:
    explicit ExpressionReader(ExpressionHook& hook) : hook(hook) {}

    IntegerValue read(bool commas) {
        const IntegerValue value = nested(commas ? Form::Commas : Form::Conditional, Place{});
        if (!hook.failed() && hook.peek() != nullptr) {
            hook.fail(hook.misplaced(Expected::End));
        }
        return value;
    }

private:
    // The forms the reading recurses into.
    enum class Form {
        Commas,       // conditional expressions joined by commas, as parentheses and the middle of ?: hold
        Conditional,  // the right of ?:, an array bound
        Binary,       // the right operand of a binary operator: operators that bind at least as tightly as `level`
        Operand,      // behind a unary operator or a cast
        UnaryOperand, // behind sizeof, where no cast stands
    };

    // Every recursion of the reading enters here, and only here is its depth bounded: what nests deeper is refused
    // before it can exhaust the stack.
    IntegerValue nested(Form form, Place place, int level = 0) {
        if (hook.failed()) {
            return {};
        }
        if (depth == kMaxExpressionDepth) {
            hook.fail("nested too deeply");
            return {};
        }
        ++depth;
        IntegerValue value;
        switch (form) {
        case Form::Commas:
            value = commas(place);
            break;
        case Form::Conditional:
            value = conditional(place);
            break;
        case Form::Binary:
            value = binary(level, place);
            break;
        case Form::Operand:
        case Form::UnaryOperand:
            value = operand(place, form == Form::Operand);
            break;
        }
        --depth;
        return value;
    }

    bool nextIs(std::string_view punctuator) const {
        const Token* token = hook.peek();
        return token != nullptr && token->is(punctuator);
    }

    void expect(Expected expected) { hook.fail(hook.peek() == nullptr ? missing(expected) : hook.misplaced(expected)); }

    IntegerValue commas(Place place) {
        IntegerValue value = conditional(place);
        while (!hook.failed() && nextIs(",")) {
            hook.advance();
            value = conditional(place);
        }
        return value;
    }

    IntegerValue conditional(Place place) {
        const IntegerValue condition = binary(0, place);
        if (hook.failed() || !nextIs("?")) {
            return condition;
        }
        hook.advance();
        const IntegerValue whenTrue = nested(Form::Commas, {place.live && !condition.isZero(), place.unevaluated});
        if (!hook.failed() && !nextIs(":")) {
            expect(Expected::Colon);
        }
        if (hook.failed()) {
            return {};
        }
        hook.advance();
        const IntegerValue whenFalse = nested(Form::Conditional, {place.live && condition.isZero(), place.unevaluated});
        // Of the type both branches convert to.
        IntegerValue result = condition.isZero() ? whenFalse : whenTrue;
        result.isUnsigned = whenTrue.isUnsigned || whenFalse.isUnsigned;
        return result;
    }

    // Operands joined by binary operators that bind at least as tightly as `level`, by precedence climbing: one call
    // per operator that binds tighter than the one before it, instead of one per level for every operand.
    IntegerValue binary(int level, Place place) {
        IntegerValue left = operand({place.live, place.unevaluated}, true);
        while (!hook.failed()) {
            const Token* next = hook.peek();
            const int found = next != nullptr ? binaryLevel(*next) : -1;
            if (found < level) {
                break;
            }
            const Token op = *next;
            hook.advance();
            if (hook.peek() == nullptr) {
                hook.fail(quoted(op) + " has no right operand");
                return {};
            }
            // What && and || leave out once their left operand decides is read, but does not count.
            const bool decided = (op.is("&&") && left.isZero()) || (op.is("||") && !left.isZero());
            const IntegerValue right = nested(Form::Binary, {place.live && !decided, place.unevaluated}, found + 1);
            left = hook.failed() ? IntegerValue{} : hook.binary(op, left, right, place.live);
        }
        return left;
    }

    // A unary expression, or with `castMayStand` a cast expression.
    IntegerValue operand(Place place, bool castMayStand) {
        const Token* token = hook.peek();
        if (token == nullptr) {
            hook.fail(hook.noOperandAfter(hook.previous()));
            return {};
        }
        if (hook.readsKeywords()) {
            if (castMayStand && token->is("(") && castFollows()) {
                typeInParentheses(place);
                nested(Form::Operand, {place.live, place.unevaluated, true});
                return {};
            }
            if (isSizeof(*token)) {
                sizeofOperand(place);
                return {};
            }
            if (isAlignof(*token)) {
                const Token keyword = *token;
                hook.advance();
                if (!nextIs("(")) {
                    hook.fail(std::string(keyword.text) + " needs a type name in parentheses");
                    return {};
                }
                typeInParentheses(place);
                return {};
            }
        }
        if (isUnaryOperator(*token)) {
            const Token op = *token;
            hook.advance();
            const IntegerValue value = nested(Form::Operand, {place.live, place.unevaluated});
            return hook.failed() ? IntegerValue{} : hook.unary(op, value);
        }
        if (token->is("(")) {
            return parenthesised(place);
        }
        return hook.leaf(place);
    }

    IntegerValue parenthesised(Place place) {
        hook.advance();
        if (nextIs(")")) {
            hook.fail("missing expression between '(' and ')'");
            return {};
        }
        const IntegerValue value = nested(Form::Commas, {place.live, place.unevaluated});
        if (!hook.failed() && !nextIs(")")) {
            expect(Expected::ClosingParenthesis);
        }
        hook.advance();
        return value;
    }

    // Behind sizeof: a type name in parentheses, or an operand whose type alone counts.
    void sizeofOperand(Place place) {
        hook.advance();
        if (nextIs("(") && startsTypeName(1)) {
            typeInParentheses(place);
        } else if (hook.peek() == nullptr) {
            hook.fail("sizeof has no operand");
        } else {
            nested(Form::UnaryOperand, {false, true});
        }
    }

    // Whether a type name begins `ahead` of the current token: a keyword of types, or a name followed by more of a
    // type name.
    bool startsTypeName(std::size_t ahead) const {
        const Token* token = hook.peek(ahead);
        if (token == nullptr || token->kind != TokenKind::Identifier) {
            return false;
        }
        if (isTypeWord(*token)) {
            return true;
        }
        if (isKeyword(*token)) {
            return false;
        }
        const Token* next = hook.peek(ahead + 1);
        return next != nullptr && (next->is("*") || next->kind == TokenKind::Identifier);
    }

    // At "(": whether it opens a type name that casts what follows. A single name in parentheses is a type when an
    // operand, and no operator, follows: "(T)x", "(T)(x)"; "(x) - 1" reads as a subtraction, which is C either way.
    bool castFollows() const {
        if (startsTypeName(1)) {
            return true;
        }
        const Token* name = hook.peek(1);
        const Token* close = hook.peek(2);
        const Token* after = hook.peek(3);
        if (name == nullptr || name->kind != TokenKind::Identifier || isKeyword(*name) || close == nullptr ||
            !close->is(")") || after == nullptr) {
            return false;
        }
        return after->kind == TokenKind::Identifier || after->kind == TokenKind::Number ||
               after->kind == TokenKind::Character || after->is("(") || after->is("~") || after->is("!");
    }

    // "( type-name )": words of a type, pointers, and array bounds, each an expression.
    void typeInParentheses(Place place) {
        hook.advance(); // "("
        bool named = false;
        while (!hook.failed() && hook.peek() != nullptr && !nextIs(")")) {
            const Token token = *hook.peek();
            if (token.kind == TokenKind::Identifier && (!isKeyword(token) || isTypeWord(token))) {
                named = true;
                hook.advance();
            } else if (token.is("*") && named) {
                hook.advance();
            } else if (token.is("[") && named) {
                hook.advance();
                if (!nextIs("]")) {
                    nested(Form::Conditional, {place.live, place.unevaluated});
                }
                if (!hook.failed() && !nextIs("]")) {
                    expect(Expected::ClosingBracket);
                }
                hook.advance();
            } else {
                hook.fail(quoted(token) + " is not valid in a type name");
            }
        }
        if (!hook.failed() && !named) {
            hook.fail("missing type name between '(' and ')'");
        }
        if (!hook.failed() && hook.peek() == nullptr) {
            hook.fail("missing ')'");
        }
        hook.advance();
    }

    ExpressionHook& hook;
    int depth = 0;
};

} // namespace

IntegerValue readExpression(ExpressionHook& hook, bool commas) {
    return ExpressionReader(hook).read(commas);
}

} // namespace ostrel::c_source
