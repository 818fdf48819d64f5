/*
 * Records where macros change and replaces their names while a text is read token by token. The
 * expander keeps a stack of frames, the text at the bottom and one macro body above it for each
 * open expansion. A name is looked up at the place of its outermost use, and a body is pushed as a
 * new frame rather than copied into the text. Names of open expansions are held back from
 * expanding until their frame is popped.
 */
#include "model/sources/c/CMacros.h"

#include <algorithm>

namespace ostrel::c_source {

std::vector<MacroHistory::Change>& MacroHistory::changes(std::string_view name) {
    auto found = changes_.find(name);
    if (found == changes_.end()) {
        found = changes_.emplace(std::string(name), std::vector<Change>()).first;
    }
    return found->second;
}

const Macro* MacroHistory::find(std::string_view name, std::size_t at) const {
    const auto found = changes_.find(name);
    if (found == changes_.end()) {
        return nullptr;
    }
    const std::vector<Change>& changes = found->second;
    // The last change at or before `at`.
    const auto after = std::upper_bound(changes.begin(), changes.end(), at,
                                        [](std::size_t place, const Change& change) { return place < change.at; });
    // With a define at 10 and an undefine at 50, place 30 finds the define, 50 finds the undefine
    // and gives null, and 5 lies before the first change.
    if (after == changes.begin() || !std::prev(after)->macro) {
        return nullptr;
    }
    // Points into the vector of changes, so recording another change of this name can invalidate
    // it.
    return &*std::prev(after)->macro;
}

MacroExpander::MacroExpander(std::string_view text, std::size_t origin, MacroLookup lookup, ExpansionBudget& budget)
    : text_(text), origin_(origin), lookup_(std::move(lookup)), budget_(budget) {
    frames_.push_back({TokenReader(text), std::nullopt, {}});
}

std::optional<ExpandedToken> MacroExpander::next() {
    while (problem.empty()) {
        std::optional<ExpandedToken> token = raw();
        if (!token || token->token.kind != TokenKind::Identifier || active_.contains(token->token.text)) {
            return token;
        }
        const std::optional<Macro> macro = lookup_(token->token.text, token->at);
        if (!macro) {
            return token;
        }
        if (macro->takesArguments) {
            // Looking ahead may leave finished expansions: with G standing for F, the "(" of G(1)
            // is found in the text behind G, and F is marked as a call.
            const std::optional<Token> following = peek();
            token->call = following && following->is("(");
            return token; // the name alone is no call
        }
        // Marked before its body is read, so with A standing for A + 1 the inner A comes out as a
        // plain name instead of expanding forever.
        active_.insert(token->token.text);
        frames_.push_back({TokenReader(macro->body), std::nullopt, token->token.text});
    }
    return std::nullopt;
}

// The next token as written, from the innermost expansion that has one left. Leaving an expansion lets its macro
// expand again.
std::optional<Token> MacroExpander::peek() {
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        if (!frame.ahead) {
            frame.ahead = frame.reader.next();
        }
        if (frame.ahead) {
            return frame.ahead;
        }
        if (frames_.size() == 1) {
            return std::nullopt; // the end of the text itself
        }
        active_.erase(frame.macro);
        frames_.pop_back();
    }
    return std::nullopt;
}

std::optional<ExpandedToken> MacroExpander::raw() {
    const std::optional<Token> token = peek();
    if (!token || !problem.empty()) {
        return std::nullopt;
    }
    // Tested once a token is known to remain, so a text that uses up the budget exactly still ends
    // without a problem.
    if (budget_.tokens == 0) {
        problem = "its macros expand too far";
        return std::nullopt;
    }
    // Never shown: a reading whose allowance ended is made again without it.
    if (frames_.size() > 1 && budget_.allowance != nullptr && !budget_.allowance->take(token->text.size() + 1)) {
        problem = "its macros make more than this reading may take";
        return std::nullopt;
    }
    --budget_.tokens;
    frames_.back().ahead.reset();
    ExpandedToken expanded{*token, 0, {}, false};
    if (frames_.size() == 1) {
        // The pointer difference is the token's offset in the text. With origin 100 and "A + 1", A
        // is at 100, every token its body brings keeps 100, and + is at 102.
        useAt_ = origin_ + static_cast<std::size_t>(token->text.data() - text_.data());
    } else {
        expanded.macro = frames_[1].macro;
    }
    expanded.at = useAt_;
    return expanded;
}

} // namespace ostrel::c_source
