/*
 * Computes an #if or #elif condition while its tokens are still being expanded. ConditionTokens
 * delivers the tokens one at a time, and readExpression asks the ConditionEvaluation hook for
 * operands, arithmetic and messages. The hook holds one token of lookahead and the last one
 * consumed. Trouble with a token, an operand or the syntax goes through fail(), and
 * evaluateCondition turns a failed evaluation into false plus its reason.
 */
#include "model/sources/c/CCondition.h"

#include <cassert>
#include <optional>

#include "model/sources/c/CConditionTokens.h"
#include "model/sources/c/CExpressionReader.h"
#include "model/sources/c/CIntegerArithmetic.h"
#include "model/sources/c/COperators.h"

namespace ostrel::c_source {

namespace {

// Lets misplaced() tell a missing operator from other errors: in "1 2" the second number could
// begin an operand, so an operator is what is lacking before it.
bool startsOperand(const Token& token) {
    return token.kind == TokenKind::Identifier || token.kind == TokenKind::Number ||
           token.kind == TokenKind::Character || token.is("(") || isUnaryOperator(token);
}

// Tokens C allows in #if besides operands: the operators and the punctuation of ?:, parentheses and the comma.
bool isConditionPunctuator(const Token& token) {
    return binaryLevel(token) >= 0 || isUnaryOperator(token) || token.is("(") || token.is(")") || token.is("?") ||
           token.is(":") || token.is(",");
}

// A condition evaluated as its tokens come: every word is a name, 0 unless a macro stands for it.
class ConditionEvaluation final : public ExpressionHook {
public:
    // The first token is read here, so `current` is filled before the expression reader looks at
    // it; an empty condition leaves it empty. Both arguments are kept by reference and must
    // outlive the evaluation.
    ConditionEvaluation(ConditionTokens& tokens, const UnknownName& unknown) : tokens(tokens), unknown(unknown) {
        advance();
    }

    // Reads no keywords, so never asked about a token further on.
    const Token* peek(std::size_t ahead) const override {
        assert(ahead == 0);
        return ahead == 0 && current ? &*current : nullptr;
    }
    const Token* previous() const override { return last ? &*last : nullptr; }
    void advance() override {
        last = current;
        current = tokens.next();
        // Taken along with the token, because next() clears undefinedName on each call; it
        // therefore belongs to `current`, not to the token behind it.
        currentUndefined = tokens.undefinedName;
        if (!tokens.problem.empty()) {
            fail(tokens.problem);
        }
    }
    bool readsKeywords() const override { return false; }

    IntegerValue leaf(Place place) override {
        // A name taken as undefined where its value counts must be one the reading may take so.
        if (place.live && !currentUndefined.empty() && unknown) {
            // Also reached for the 0 that "defined NAME" gives, since that token carries the name
            // too. In "0 && NAME" the place is not live, so NAME is not asked about.
            if (std::string why = unknown(currentUndefined); !why.empty()) {
                fail(std::move(why));
                unknownName = std::string(currentUndefined);
                return {};
            }
        }
        // A copy, because advance() overwrites `current` and the messages below still need the
        // token.
        const Token token = *current;
        advance();
        IntegerValue value;
        std::string why;
        if (token.kind == TokenKind::Number) {
            why = readIntegerConstant(token.text, value);
        } else if (token.kind == TokenKind::Character) {
            why = readCharacterConstant(token.text, value);
        } else if (binaryLevel(token) >= 0) {
            why = quoted(token) + " has no left operand";
        } else if (isConditionPunctuator(token)) {
            why = "missing operand before " + quoted(token);
        } else if (token.kind != TokenKind::Identifier) { // a name no macro stands for is 0
            why = quoted(token) + " is not valid in a condition";
        }
        if (!why.empty()) {
            fail(std::move(why));
        }
        return value;
    }
    IntegerValue unary(const Token& op, IntegerValue operand) override { return unaryOperation(op.text, operand); }
    IntegerValue binary(const Token& op, IntegerValue left, IntegerValue right, bool live) override {
        // The operation is carried out even where its value does not count, so the division by
        // zero in "1 || 1 / 0" is found but is no problem, `live` being false.
        const BinaryOutcome outcome = binaryOperation(op.text, left, right);
        if (outcome.dividedByZero && live) {
            fail("division by zero");
        }
        return outcome.value;
    }

    // Needs a current token. The order of the checks decides the message: for "(1 2" a closing
    // parenthesis is expected, but as 2 starts an operand the answer is the missing operator, not
    // the missing ')'.
    std::string misplaced(Expected expected) const override {
        const Token& token = *current;
        if (expected == Expected::End && token.is(")")) {
            return "')' without '('";
        }
        if (expected == Expected::End && token.is(":")) {
            return "':' without '?'";
        }
        if (token.kind != TokenKind::Identifier && token.kind != TokenKind::Number &&
            token.kind != TokenKind::Character && !isConditionPunctuator(token)) {
            return quoted(token) + " is not valid in a condition";
        }
        if (startsOperand(token)) {
            return "missing operator before " + quoted(token);
        }
        switch (expected) {
        case Expected::Colon:
            return "'?' without ':'";
        case Expected::ClosingParenthesis:
            return "missing ')'";
        default:
            return quoted(token) + " is not valid here";
        }
    }
    // Asked when the tokens end where an operand should follow: "1 +" blames the +, while a "(" at
    // the very end is reported as unclosed.
    std::string noOperandAfter(const Token* previous) const override {
        if (previous == nullptr) {
            return "no condition";
        }
        return previous->is("(") ? "missing ')'" : quoted(*previous) + " has no right operand";
    }

    std::string unknownName;

private:
    ConditionTokens& tokens;
    const UnknownName& unknown;
    std::optional<Token> current;
    std::string_view currentUndefined;
    std::optional<Token> last;
};

} // namespace

ConditionValue evaluateCondition(std::string_view condition, std::size_t origin, const MacroLookup& macros,
                                 ExpansionBudget& budget, const UnknownName& unknown) {
    ConditionTokens tokens(condition, origin, macros, budget);
    ConditionEvaluation evaluation(tokens, unknown);
    const IntegerValue value = readExpression(evaluation, true);
    // A failed evaluation is false whatever value was reached, so a caller has to look at
    // `problem` to tell it from a condition that is 0.
    return {!evaluation.failed() && !value.isZero(), evaluation.problem(), evaluation.unknownName};
}

} // namespace ostrel::c_source
