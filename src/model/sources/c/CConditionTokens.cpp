/*
 * Sits between the macro expander and the condition's evaluation: other tokens pass through,
 * "defined" and its operand become the number 1 or 0, and names without a macro are marked in
 * undefinedName. After a problem there is no token.
 */
#include "model/sources/c/CConditionTokens.h"

namespace ostrel::c_source {

namespace {

constexpr Token kOne{TokenKind::Number, "1"};
constexpr Token kZero{TokenKind::Number, "0"};

} // namespace

std::optional<Token> ConditionTokens::next() {
    undefinedName = {};
    const std::optional<ExpandedToken> token = expander.next();
    if (!expander.problem.empty()) {
        problem = expander.problem;
        return std::nullopt;
    }
    if (!token || token->token.kind != TokenKind::Identifier) {
        return token ? std::optional<Token>(token->token) : std::nullopt;
    }
    if (token->call) {
        problem = std::string(token->token.text) + "(...) is not expanded here";
        return std::nullopt;
    }
    if (token->token.text == "defined") {
        return readDefined();
    }
    // A name can come out unexpanded although a macro stands for it, as one that takes arguments
    // does without a "(" behind it; it is not marked.
    if (!macros(token->token.text, token->at)) {
        undefinedName = token->token.text;
    }
    return token->token;
}

std::optional<Token> ConditionTokens::readDefined() {
    // Read raw, so that with A defined as B, "defined A" asks about A and not about B.
    std::optional<ExpandedToken> name = expander.raw();
    const bool parenthesised = name && name->token.is("(");
    if (parenthesised) {
        name = expander.raw();
    }
    if (!name || name->token.kind != TokenKind::Identifier) {
        problem = expander.problem.empty() ? "defined needs a macro name" : expander.problem;
        return std::nullopt;
    }
    if (parenthesised) {
        const std::optional<ExpandedToken> close = expander.raw();
        if (!close || !close->token.is(")")) {
            problem = expander.problem.empty() ? "missing ')' after defined" : expander.problem;
            return std::nullopt;
        }
    }
    if (macros(name->token.text, name->at)) {
        return kOne;
    }
    undefinedName = name->token.text;
    return kZero;
}

} // namespace ostrel::c_source
