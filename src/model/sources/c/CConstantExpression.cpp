/*
 * Checks whether a list of tokens has the form of a C constant expression, without working out its
 * value. constantExpressionProblem lays a ConstantForm over the tokens and hands it to
 * readExpression, which moves through them by way of the hook's methods and calls back for
 * operands and operators. Operands are judged in leaf, while the operator callbacks return an
 * empty value, as no result is needed. What went wrong is collected along the way and read back
 * through problem() once the walk is over.
 */
#include "model/sources/c/CConstantExpression.h"

#include "model/sources/c/CConstants.h"
#include "model/sources/c/CExpressionReader.h"
#include "model/sources/c/CKeywords.h"
#include "model/sources/c/COperators.h"

namespace ostrel::c_source {

namespace {

// The form of an enumerator's value: its tokens are all there, and nothing is evaluated.
class ConstantForm final : public ExpressionHook {
public:
    explicit ConstantForm(std::span<const Token> tokens) : tokens(tokens) {}

    const Token* peek(std::size_t ahead) const override {
        return pos + ahead < tokens.size() ? &tokens[pos + ahead] : nullptr;
    }
    const Token* previous() const override { return pos > 0 ? &tokens[pos - 1] : nullptr; }
    // Stands still at the end, so pos never runs past the number of tokens and previous() stays
    // valid there.
    void advance() override { pos += pos < tokens.size() ? 1 : 0; }
    bool readsKeywords() const override { return true; }

    IntegerValue leaf(Place place) override {
        // The access is unchecked, so this may be called only while a token is left; the token is
        // consumed even when it is then refused.
        const Token& token = tokens[pos++];
        switch (token.kind) {
        case TokenKind::Identifier:
            if (isKeyword(token)) {
                fail(quoted(token) + " is not valid in a constant expression");
            }
            return {};
        case TokenKind::Number: {
            IntegerValue value;
            // The value is dropped; the call serves to find bad digits, bad suffixes and constants
            // that are too large.
            const std::string why = readIntegerConstant(token.text, value);
            // (int)1.5 is an integer constant expression, and so is anything sizeof takes.
            const bool isFloating = why.starts_with("floating constant");
            // Only floating constants are let through behind a cast or under sizeof; 09 is refused
            // there too. The kind is told by how the message begins, so rewording it in
            // readIntegerConstant would change what is accepted here.
            if (!why.empty() && !(isFloating && (place.behindCast || place.unevaluated))) {
                fail(isFloating ? why + " is not an integer constant" : why);
            }
            return {};
        }
        case TokenKind::Character:
            // True when the closing quote directly follows the opening one: u'' has 3 characters
            // with its first quote at 1, and 1 + 2 is 3.
            if (token.text.size() == token.text.find('\'') + 2) {
                fail("empty character constant " + std::string(token.text));
            }
            return {};
        case TokenKind::String:
            if (!place.unevaluated) {
                fail("a string is not an integer constant");
            }
            while (pos < tokens.size() && tokens[pos].kind == TokenKind::String) {
                ++pos; // adjacent strings are one
            }
            return {};
        default:
            break;
        }
        fail(quoted(token) +
             (binaryLevel(token) >= 0 ? " has no left operand" : " is not valid in a constant expression"));
        return {};
    }
    IntegerValue unary(const Token&, IntegerValue) override { return {}; }
    IntegerValue binary(const Token&, IntegerValue, IntegerValue, bool) override { return {}; }

    // Why the current token cannot stand behind a whole operand, whatever was expected.
    std::string misplaced(Expected) const override {
        const Token& token = tokens[pos];
        // Tested first, since the parenthesis would otherwise get the general message at the end:
        // for f(1) the reader has taken f as a whole operand and stops at the parenthesis.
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
    std::string noOperandAfter(const Token* previous) const override {
        // Without a previous token nothing has been read at all, so the value itself is missing.
        return previous == nullptr ? "no value after '='" : quoted(*previous) + " has no right operand";
    }

private:
    std::span<const Token> tokens;
    std::size_t pos = 0;
};

} // namespace

std::string constantExpressionProblem(std::span<const Token> tokens) {
    ConstantForm form(tokens);
    readExpression(form, false);
    return form.problem();
}

} // namespace ostrel::c_source
