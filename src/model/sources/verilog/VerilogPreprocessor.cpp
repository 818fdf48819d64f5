#include "model/sources/verilog/VerilogPreprocessor.h"

#include "model/sources/IncludeBudget.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_set>
#include <utility>

#include "model/sources/SourceScanning.h"
#include "model/sources/verilog/VerilogMacros.h"

namespace ostrel::verilog {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// How much longer than the source its expanded macros may make it.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;
// How much text all the uses of macros with arguments may look through for their arguments.
constexpr std::size_t kArgumentScanAllowance = std::size_t{64} << 20;

// Directives that take the rest of their line, and those that are one word.
constexpr std::array<std::string_view, 6> kLineDirectives = {"timescale", "default_nettype", "unconnected_drive",
                                                             "line",      "pragma",          "begin_keywords"};
constexpr std::array<std::string_view, 5> kWordDirectives = {"resetall", "celldefine", "endcelldefine",
                                                             "nounconnected_drive", "end_keywords"};

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

std::size_t skipBlanksOnLine(std::string_view text, std::size_t from) {
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) {
        ++from;
    }
    return from;
}

// The end of the line at `from`, the line break excluded; with `continued`, a backslash right before a line break
// carries the line on.
std::size_t lineEnd(std::string_view text, std::size_t from, bool continued) {
    while (true) {
        const std::size_t end = text.find_first_of("\n\r", from);
        if (end == npos) {
            return text.size();
        }
        if (!continued || end == 0 || text[end - 1] != '\\') {
            return end;
        }
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

class Preprocessor {
public:
    explicit Preprocessor(const IncludeReader& includes)
        : includes_(includes), allowance_(includes.readingAllowance()), budget_(kExpansionAllowance) {}

    PreprocessedSource run(std::string_view source) {
        File file;
        file.raw = source_scan::blankComments(source, source_scan::Quotes::Double);
        file.text = source_scan::blankLiteralContents(file.raw, source_scan::Quotes::Double);
        result_.text.reserve(file.text.size());
        process(file);
        closeBranches();
        return std::move(result_);
    }

private:
    // A file as it is read: with its comments blanks (`raw`, where the name of an included file is read), and with
    // the contents of its literals blanks too (`text`, which is read).
    struct File {
        std::string raw;
        std::string text;
        std::string path;
        std::string name; // as the `include that reads it names it; empty for the source
        // How far its line breaks are counted, and the line there: directives are met in order.
        std::size_t counted = 0;
        std::size_t line = 1;
    };
    struct Branch {
        bool outerActive; // whether the text around the `ifdef is read
        bool taken;       // whether one of its branches so far was on
    };

    void process(File& file);
    // Reads the directive or macro use whose backtick is at `tick` and whose name ends at `nameEnd`; returns where
    // the text goes on.
    std::size_t directive(std::size_t tick, std::string_view name, std::size_t nameEnd);
    void conditional(std::size_t tick, std::string_view name, std::size_t nameEnd, std::size_t& end);
    std::size_t define(std::size_t nameEnd);
    void include(std::size_t from, std::size_t end);
    // Empty when the file was included, else why not.
    std::string readInclude(const std::string& name);
    void noteUnreadInclude(IncludeProblem problem);
    void closeBranches();
    std::size_t useMacro(std::size_t tick, std::string_view name, std::size_t nameEnd);
    // The text a use of the macro stands for, its arguments read from `text` at `pos` (moved past them) and expanded
    // with the macros in `open` left as written; nothing, with the reason noted, when the use is left as written, up
    // to `pos`: past its arguments where they were read, so that they are not read again.
    std::optional<std::string> bodyOf(const std::string& name, const Macro& macro, std::string_view text,
                                      std::size_t& pos, std::unordered_set<std::string_view>& open);
    // Writes `body`, the text of the macro `name` (empty for an argument's text), to `out` with the macros it uses
    // expanded in turn; those in `open` and the macro itself are left as written, as referring to themselves.
    void expand(std::string_view name, std::string_view body, std::string& out,
                std::unordered_set<std::string_view>& open);
    // The first problem of each macro is kept: many uses of one must not each build its text.
    void noteProblem(const std::string& macro, std::string_view problem) {
        if (!result_.macroProblems.contains(macro)) {
            result_.macroProblems.emplace(macro, problem);
        }
    }
    // The name behind a directive, across white space; empty when none follows.
    std::string_view nameAfter(std::size_t from, std::size_t& end) const {
        const std::size_t start = source_scan::skipSpace(text_, from);
        end = skipMacroName(text_, start);
        return text_.substr(start, end - start);
    }
    // "Line 3" of the source or "Line 3 of cfg.vh", where `at` stands in the file read now.
    std::string lineOf(std::size_t at);
    void copy(std::size_t from, std::size_t to) {
        if (active_) {
            result_.text.append(text_.substr(from, to - from));
        } else {
            blank(from, to);
        }
    }
    void blank(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            result_.text += isLineBreak(text_[i]) ? text_[i] : ' ';
        }
    }

    // What an `include that was not read could have changed. Each macro is settled by its last `define or `undef
    // (or an `undefineall): only the `include directives not read since could have changed it.
    void settle(std::string_view macro) {
        if (!result_.includeProblems.empty()) {
            settled_[std::string(macro)] = result_.includeProblems.size();
        }
    }
    void lookedUp(std::string_view macro) {
        if (result_.includeProblems.empty()) {
            return;
        }
        const auto settled = settled_.find(std::string(macro));
        dependOn(std::max(settled != settled_.end() ? settled->second : 0, settledAll_), result_.text.size());
    }
    // Notes that the text at `at` depends on the `include directives not read from the `from`th on; `at` npos: on the
    // text from each of them on.
    void dependOn(std::size_t from, std::size_t at);
    std::size_t nextUndepended(std::size_t from);

    IncludeBudget includes_;
    // Where the reading has to be quick: what the expansions write, and the text looked through for the arguments of
    // macros, take from it too; once it has ended, no macro is expanded any more (the reading is not used).
    ReadingAllowance* allowance_;
    File* file_ = nullptr;
    std::string_view text_; // the text of file_
    PreprocessedSource result_;
    std::unordered_map<std::string, Macro> macros_;
    std::vector<Branch> branches_;
    bool active_ = true;
    // Of the outermost conditional open now, the only one a message names: where it was opened ("Line 3: `ifdef"),
    // and the first `include inside it that was not read, which may close it.
    std::string outermostOpened_;
    std::optional<std::size_t> unreadInsideOutermost_;
    // The first `else, `elsif or `endif without `ifdef, and how many there are.
    std::string firstStray_;
    std::size_t strays_ = 0;
    std::size_t budget_;                                  // of text that expansions may still write
    std::size_t argumentBudget_ = kArgumentScanAllowance; // of text that may still be looked through for arguments
    int argumentNesting_ = 0;                             // of the arguments expanded now
    // The included files open now, innermost last.
    std::vector<std::string> openFiles_;
    // For each macro, how many `include directives were not read when it was last settled; for all, at `undefineall.
    std::unordered_map<std::string, std::size_t> settled_;
    std::size_t settledAll_ = 0;
    // For each `include not read, the next one at or behind it that nothing is known to depend on yet (itself when
    // nothing is), with paths shortened as they are followed: each is found dependent once.
    std::vector<std::size_t> undepended_;
};

void Preprocessor::process(File& file) {
    File* outer = file_;
    file_ = &file;
    text_ = file.text;
    std::size_t pos = 0;
    while (pos < text_.size()) {
        const std::size_t tick = text_.find('`', pos);
        copy(pos, tick == npos ? text_.size() : tick);
        if (tick == npos) {
            break;
        }
        const std::size_t nameEnd = skipMacroName(text_, tick + 1);
        pos = directive(tick, text_.substr(tick + 1, nameEnd - tick - 1), nameEnd);
    }
    file_ = outer;
    text_ = outer != nullptr ? std::string_view(outer->text) : std::string_view();
}

std::string Preprocessor::lineOf(std::size_t at) {
    File& file = *file_;
    // A line ends at a line feed, or at a carriage return that none follows.
    for (; file.counted < at; ++file.counted) {
        const char c = file.text[file.counted];
        file.line +=
            c == '\n' || (c == '\r' && (file.counted + 1 == file.text.size() || file.text[file.counted + 1] != '\n'));
    }
    return "Line " + std::to_string(file.line) + (file.name.empty() ? "" : " of " + file.name);
}

std::size_t Preprocessor::directive(std::size_t tick, std::string_view name, std::size_t nameEnd) {
    std::size_t end = nameEnd;
    if (name == "ifdef" || name == "ifndef" || name == "elsif" || name == "else" || name == "endif") {
        conditional(tick, name, nameEnd, end);
    } else if (name == "define") {
        end = define(nameEnd);
    } else if (name == "undef") {
        const std::string_view undefined = nameAfter(nameEnd, end);
        if (active_) {
            macros_.erase(std::string(undefined));
            settle(undefined);
        }
    } else if (name == "undefineall") {
        if (active_) {
            macros_.clear();
            settledAll_ = result_.includeProblems.size();
        }
    } else if (name == "include") {
        end = lineEnd(text_, nameEnd, false);
        blank(tick, end);
        if (active_) {
            include(nameEnd, end);
        }
        return end;
    } else if (std::find(kLineDirectives.begin(), kLineDirectives.end(), name) != kLineDirectives.end()) {
        end = lineEnd(text_, nameEnd, false);
    } else if (std::find(kWordDirectives.begin(), kWordDirectives.end(), name) == kWordDirectives.end()) {
        return useMacro(tick, name, nameEnd);
    }
    blank(tick, end);
    return end;
}

void Preprocessor::conditional(std::size_t tick, std::string_view name, std::size_t nameEnd, std::size_t& end) {
    const bool opens = name == "ifdef" || name == "ifndef";
    const std::string_view tested = name == "else" || name == "endif" ? std::string_view() : nameAfter(nameEnd, end);
    if (!opens && branches_.empty()) {
        // An `include not read may have opened it; else the text is wrong.
        if (!result_.includeProblems.empty()) {
            dependOn(0, npos);
        } else if (strays_++ == 0) {
            firstStray_ = lineOf(tick) + ": `" + std::string(name) + " without `ifdef";
        }
        return;
    }
    const bool decides = opens ? active_ : branches_.back().outerActive && !branches_.back().taken;
    if (decides && !tested.empty()) {
        lookedUp(tested);
    }
    const bool defined = macros_.contains(std::string(tested));
    if (opens) {
        const bool on = defined == (name == "ifdef");
        if (branches_.empty()) {
            outermostOpened_ = lineOf(tick) + ": `" + std::string(name);
            unreadInsideOutermost_.reset();
        }
        branches_.push_back({active_, on});
        active_ = active_ && on;
        return;
    }
    Branch& branch = branches_.back();
    if (name == "elsif") {
        active_ = branch.outerActive && !branch.taken && defined;
        branch.taken = branch.taken || defined;
    } else if (name == "else") {
        active_ = branch.outerActive && !branch.taken;
        branch.taken = true;
    } else {
        active_ = branch.outerActive;
        branches_.pop_back();
    }
}

// The conditionals that do not match, at the source's end: the first closing one that none opened, and the outermost
// still open, unless an `include inside it that was not read could close them.
void Preprocessor::closeBranches() {
    if (strays_ > 0) {
        result_.problems.push_back(
            firstStray_ + (strays_ > 1 ? " (and " + std::to_string(strays_ - 1) + " more such directives)" : ""));
    }
    if (branches_.empty()) {
        return;
    }
    if (unreadInsideOutermost_) {
        dependOn(*unreadInsideOutermost_, npos);
    } else {
        result_.problems.push_back(outermostOpened_ + " is not closed by `endif");
    }
}

// `define NAME text, or `define NAME(formal arguments) text, up to the end of its line; a backslash at a line's end
// carries the text on to the next line.
std::size_t Preprocessor::define(std::size_t nameEnd) {
    const std::size_t end = lineEnd(text_, nameEnd, true);
    const std::size_t nameStart = skipBlanksOnLine(text_, nameEnd);
    const std::size_t defined = std::min(skipMacroName(text_, nameStart), end);
    if (!active_ || defined == nameStart) {
        return end;
    }
    Macro macro;
    std::size_t bodyStart = defined;
    if (defined < end && text_[defined] == '(') {
        macro.takesArguments = true;
        const std::size_t close = pastClosingParenthesis(text_.substr(0, end), defined);
        bodyStart = close == npos || close > end ? end : close;
        std::optional<std::vector<Formal>> formals =
            close == npos || close > end ? std::nullopt : readFormals(text_.substr(defined + 1, close - defined - 2));
        if (formals) {
            macro.formals = std::move(*formals);
        } else {
            macro.problem = "has formal arguments that are not read";
        }
    }
    // A backslash and the line break behind it stand for one line break.
    const std::string_view raw = text_.substr(bodyStart, end - bodyStart);
    std::string body;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && isLineBreak(raw[i + 1])) {
            body += '\n';
            i += raw[i + 1] == '\r' && i + 2 < raw.size() && raw[i + 2] == '\n' ? 2 : 1;
        } else {
            body += raw[i];
        }
    }
    macro.body = trimmed(body);
    const std::string_view name = text_.substr(nameStart, defined - nameStart);
    settle(name);
    macros_[std::string(name)] = std::move(macro);
    return end;
}

// `include "name" (or <name>) between `from` and the line's end `end`.
void Preprocessor::include(std::size_t from, std::size_t end) {
    const std::string_view raw = file_->raw;
    const std::size_t start = skipBlanksOnLine(raw, from);
    const char open = start < end ? raw[start] : '\0';
    const char close = open == '"' ? '"' : open == '<' ? '>' : '\0';
    const std::size_t closeAt = close != '\0' ? raw.find(close, start + 1) : npos;
    std::string name;
    std::string problem;
    if (closeAt == npos || closeAt > end) {
        name = std::string(trimmed(raw.substr(start, end - start)));
        problem = open == '`' ? "its file is named by a macro, which is not read" : "it names no file in quotes";
    } else {
        name = std::string(raw.substr(start + 1, closeAt - start - 1));
        problem = readInclude(name);
    }
    if (!problem.empty()) {
        noteUnreadInclude({name, problem, result_.text.size(), std::nullopt});
    }
}

void Preprocessor::noteUnreadInclude(IncludeProblem problem) {
    const std::size_t index = result_.includeProblems.size();
    result_.includeProblems.push_back(std::move(problem));
    undepended_.push_back(index);
    // It may close the conditionals open around it.
    if (!branches_.empty() && !unreadInsideOutermost_) {
        unreadInsideOutermost_ = index;
    }
}

std::size_t Preprocessor::nextUndepended(std::size_t from) {
    std::size_t found = from;
    while (found < undepended_.size() && undepended_[found] != found) {
        found = undepended_[found];
    }
    while (from < undepended_.size() && undepended_[from] != from) {
        from = std::exchange(undepended_[from], found);
    }
    return found;
}

void Preprocessor::dependOn(std::size_t from, std::size_t at) {
    for (std::size_t i = nextUndepended(from); i < undepended_.size(); i = nextUndepended(i + 1)) {
        IncludeProblem& include = result_.includeProblems[i];
        include.firstDependent = at == npos ? include.position : at;
        undepended_[i] = i + 1;
    }
}

std::string Preprocessor::readInclude(const std::string& name) {
    const IncludeBudget::Answer answer = includes_.read(name, file_->path, static_cast<int>(openFiles_.size()));
    if (answer.file == nullptr) {
        return answer.problem;
    }
    const IncludedFile& found = *answer.file;
    if (std::find(openFiles_.begin(), openFiles_.end(), found.path) != openFiles_.end()) {
        return "it is included again from within itself";
    }
    File file;
    file.raw = source_scan::blankComments(*found.text, source_scan::Quotes::Double);
    file.text = source_scan::blankLiteralContents(file.raw, source_scan::Quotes::Double);
    file.path = found.path;
    file.name = name;
    const std::size_t start = result_.text.size();
    openFiles_.push_back(found.path);
    process(file);
    openFiles_.pop_back();
    if (openFiles_.empty()) {
        result_.includedText.push_back({start, result_.text.size()});
    }
    return {};
}

std::size_t Preprocessor::useMacro(std::size_t tick, std::string_view name, std::size_t nameEnd) {
    if (!active_ || name.empty()) {
        copy(tick, nameEnd);
        return nameEnd;
    }
    lookedUp(name);
    const auto found = macros_.find(std::string(name));
    std::size_t end = nameEnd;
    std::unordered_set<std::string_view> open;
    std::optional<std::string> body =
        found != macros_.end() ? bodyOf(found->first, found->second, text_, end, open) : std::nullopt;
    if (!body) {
        copy(tick, end);
        return end;
    }
    expand(found->first, *body, result_.text, open);
    return end;
}

std::optional<std::string> Preprocessor::bodyOf(const std::string& name, const Macro& macro, std::string_view text,
                                                std::size_t& pos, std::unordered_set<std::string_view>& open) {
    if (allowance_ != nullptr && allowance_->hasEnded()) {
        return std::nullopt;
    }
    if (open.contains(name)) {
        noteProblem(name, "refers to itself");
        return std::nullopt;
    }
    if (!macro.problem.empty()) {
        noteProblem(name, macro.problem);
        return std::nullopt;
    }
    std::string body;
    if (!macro.takesArguments) {
        body = substitute(macro, {});
    } else {
        const std::size_t paren = source_scan::skipSpace(text, pos);
        if (paren >= text.size() || text[paren] != '(') {
            noteProblem(name, "is used without its arguments");
            return std::nullopt;
        }
        // What is looked through for arguments is bounded, so that many uses whose arguments are never closed cannot
        // each look through the rest of the file.
        const std::string_view within = text.substr(0, paren + std::min(text.size() - paren, argumentBudget_));
        const std::size_t close = pastClosingParenthesis(within, paren);
        const std::size_t lookedThrough = (close == npos ? within.size() : close) - paren;
        argumentBudget_ -= lookedThrough;
        // Text looked through again is read again: it takes from the allowance as the text of a file does.
        if (allowance_ != nullptr && !allowance_->take(lookedThrough)) {
            return std::nullopt;
        }
        if (close == npos) {
            noteProblem(name, within.size() < text.size() ? "is used with more argument text than is read"
                                                          : "is used with arguments that are not closed");
            return std::nullopt;
        }
        std::vector<std::string_view> actuals = splitArguments(text.substr(paren + 1, close - paren - 2));
        if (macro.formals.empty() && actuals.size() == 1 && trimmed(actuals[0]).empty()) {
            actuals.clear();
        }
        bool fits = actuals.size() <= macro.formals.size();
        for (std::size_t i = 0; fits && i < macro.formals.size(); ++i) {
            const bool given = i < actuals.size() && !trimmed(actuals[i]).empty();
            if (!given && macro.formals[i].fallback) {
                actuals.resize(std::max(actuals.size(), i + 1));
                actuals[i] = *macro.formals[i].fallback;
            }
            fits = i < actuals.size();
            if (fits) {
                actuals[i] = trimmed(actuals[i]);
            }
        }
        pos = close;
        if (!fits) {
            noteProblem(name, "takes " + std::to_string(macro.formals.size()) + " arguments, not " +
                                  std::to_string(splitArguments(text.substr(paren + 1, close - paren - 2)).size()));
            return std::nullopt;
        }
        // The arguments are expanded where the macro is used, before they are put in: a macro within its own
        // arguments (`MAX(`MAX(a, b), c)) is no reference to itself.
        if (argumentNesting_ >= kMaxArgumentNesting) {
            noteProblem(name,
                        "is used with arguments nested more than " + std::to_string(kMaxArgumentNesting) + " deep");
            return std::nullopt;
        }
        if (budget_ == 0) {
            noteProblem(name, "expands too far");
            return std::nullopt;
        }
        ++argumentNesting_;
        std::deque<std::string> expanded;
        for (std::string_view& actual : actuals) {
            expand({}, actual, expanded.emplace_back(), open);
            actual = expanded.back();
        }
        --argumentNesting_;
        body = substitute(macro, actuals);
    }
    if (body.size() > budget_) {
        noteProblem(name, "expands too far");
        return std::nullopt;
    }
    budget_ -= body.size();
    if (allowance_ != nullptr && !allowance_->take(body.size())) {
        return std::nullopt;
    }
    return body;
}

// Without recursion over the macros a text uses: a chain of macros as long as the file allows must not exhaust the
// stack. Only the arguments of uses recurse, as deeply as kMaxArgumentNesting.
void Preprocessor::expand(std::string_view name, std::string_view body, std::string& out,
                          std::unordered_set<std::string_view>& open) {
    struct Frame {
        std::string_view name;
        std::string_view body;
        std::size_t pos;
    };
    std::deque<std::string> bodies; // the texts of the open frames, which stay where they are as more are added
    std::vector<Frame> frames{{name, body, 0}};
    if (!name.empty()) {
        open.insert(name);
    }
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const std::size_t tick = frame.body.find('`', frame.pos);
        if (tick == npos) {
            out.append(frame.body.substr(frame.pos));
            open.erase(frame.name);
            frames.pop_back();
            continue;
        }
        out.append(frame.body.substr(frame.pos, tick - frame.pos));
        const std::size_t innerEnd = skipMacroName(frame.body, tick + 1);
        const std::string inner(frame.body.substr(tick + 1, innerEnd - tick - 1));
        frame.pos = innerEnd;
        if (!inner.empty()) {
            lookedUp(inner);
        }
        const auto found = inner.empty() ? macros_.end() : macros_.find(inner);
        std::size_t end = innerEnd;
        std::optional<std::string> used =
            found != macros_.end() ? bodyOf(found->first, found->second, frame.body, end, open) : std::nullopt;
        frame.pos = end;
        if (!used) {
            out.append(frame.body.substr(tick, end - tick));
            continue;
        }
        bodies.push_back(std::move(*used));
        open.insert(found->first);
        frames.push_back({found->first, bodies.back(), 0});
    }
}

} // namespace

PreprocessedSource preprocess(std::string_view text, const IncludeReader& includes) {
    return Preprocessor(includes).run(text);
}

} // namespace ostrel::verilog
