#include "model/sources/verilog/VerilogPreprocessor.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_set>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// How much longer than the source its expanded macros may make it.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;
// How much text all the uses of macros with arguments may look through for their arguments.
constexpr std::size_t kArgumentScanAllowance = std::size_t{64} << 20;
// What one included file counts at least against kMaxIncludedBytes, so that many empty files cannot be read forever.
constexpr std::size_t kLeastIncludeCost = 4096;

// Directives that take the rest of their line, and those that are one word.
constexpr std::array<std::string_view, 6> kLineDirectives = {"timescale", "default_nettype", "unconnected_drive",
                                                             "line",      "pragma",          "begin_keywords"};
constexpr std::array<std::string_view, 5> kWordDirectives = {"resetall", "celldefine", "endcelldefine",
                                                             "nounconnected_drive", "end_keywords"};

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c) {
    return source_scan::isWord(c) || c == '$';
}

std::size_t skipName(std::string_view text, std::size_t from) {
    while (from < text.size() && isNameChar(text[from])) {
        ++from;
    }
    return from;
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

std::string_view trimmed(std::string_view text) {
    const std::size_t start = source_scan::skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > start && source_scan::isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// Past the parenthesis that closes the one at `open`, counting parentheses, brackets and braces; npos when it is not
// closed.
std::size_t pastClosing(std::string_view text, std::size_t open) {
    int64_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        depth += c == '(' || c == '[' || c == '{' ? 1 : c == ')' || c == ']' || c == '}' ? -1 : 0;
        if (depth == 0) {
            return c == ')' ? i + 1 : npos;
        }
    }
    return npos;
}

// The text between two parentheses split at its commas outside parentheses, brackets and braces.
std::vector<std::string_view> splitArguments(std::string_view inside) {
    return source_scan::splitAtOuterCommas(inside, source_scan::Backslash::Plain);
}

struct Formal {
    std::string name;
    std::optional<std::string> fallback; // the default, where it has one
};

struct Macro {
    std::string body;
    bool takesArguments = false;
    std::vector<Formal> formals;
    std::string problem; // why it cannot be used: its formal arguments are not read
};

// The formal arguments "a, b = 4" of a `define; nothing when one of them is no name.
std::optional<std::vector<Formal>> readFormals(std::string_view inside) {
    std::vector<Formal> formals;
    if (trimmed(inside).empty()) {
        return formals;
    }
    for (const std::string_view piece : splitArguments(inside)) {
        const std::string_view formal = trimmed(piece);
        const std::size_t nameEnd = skipName(formal, 0);
        if (formal.empty() || !isNameStart(formal[0])) {
            return std::nullopt;
        }
        Formal read{std::string(formal.substr(0, nameEnd)), std::nullopt};
        const std::string_view rest = trimmed(formal.substr(nameEnd));
        if (!rest.empty() && rest[0] != '=') {
            return std::nullopt;
        }
        if (!rest.empty()) {
            read.fallback = std::string(trimmed(rest.substr(1)));
        }
        formals.push_back(std::move(read));
    }
    return formals;
}

// The body with the actual arguments put in for the formal ones, which are whole names outside macro uses, and ``
// (which joins the text on its two sides) taken away.
std::string substitute(const Macro& macro, const std::vector<std::string_view>& actuals) {
    const std::string_view body = macro.body;
    std::string result;
    result.reserve(body.size());
    for (std::size_t i = 0; i < body.size();) {
        const char c = body[i];
        if (c == '`' && i + 1 < body.size() && body[i + 1] == '`') {
            i += 2;
        } else if (c == '\\') { // an escaped name runs to the next white space
            std::size_t end = i + 1;
            while (end < body.size() && !source_scan::isSpace(body[end])) {
                ++end;
            }
            result.append(body.substr(i, end - i));
            i = end;
        } else if (isNameChar(c)) {
            const std::size_t end = skipName(body, i);
            const std::string_view word = body.substr(i, end - i);
            const bool free = isNameStart(c) && (i == 0 || (body[i - 1] != '`' && body[i - 1] != '\''));
            const auto formal = std::find_if(macro.formals.begin(), macro.formals.end(),
                                             [&](const Formal& each) { return each.name == word; });
            if (free && formal != macro.formals.end()) {
                result.append(actuals[static_cast<std::size_t>(formal - macro.formals.begin())]);
            } else {
                result.append(word);
            }
            i = end;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

class Preprocessor {
public:
    explicit Preprocessor(const IncludeReader& includes) : includes_(includes), budget_(kExpansionAllowance) {}

    PreprocessedSource run(std::string_view source) {
        File file;
        file.raw = source_scan::blankComments(source, source_scan::Quotes::Double);
        file.text = source_scan::blankLiteralContents(file.raw, source_scan::Quotes::Double);
        result_.text.reserve(file.text.size());
        process(file);
        return std::move(result_);
    }

private:
    // A file as it is read: with its comments blanks (`raw`, where the name of an included file is read), and with
    // the contents of its literals blanks too (`text`, which is read).
    struct File {
        std::string raw;
        std::string text;
        std::string path;
    };
    struct Branch {
        bool outerActive; // whether the text around the `ifdef is read
        bool taken;       // whether one of its branches so far was on
    };

    void process(const File& file);
    // Reads the directive or macro use whose backtick is at `tick` and whose name ends at `nameEnd`; returns where
    // the text goes on.
    std::size_t directive(std::size_t tick, std::string_view name, std::size_t nameEnd);
    std::size_t define(std::size_t nameEnd);
    void include(std::size_t from, std::size_t end);
    // Empty when the file was included, else why not.
    std::string readInclude(const std::string& name);
    std::size_t useMacro(std::size_t tick, std::string_view name, std::size_t nameEnd);
    // The text a use of the macro stands for, its arguments read from `text` at `pos` (moved past them); nothing, with
    // the reason noted, when the use is left as written.
    std::optional<std::string> bodyOf(const std::string& name, const Macro& macro, std::string_view text,
                                      std::size_t& pos, const std::unordered_set<std::string_view>& open);
    void expand(const std::string& name, std::string body);
    void noteProblem(const std::string& macro, std::string problem) {
        result_.macroProblems.emplace(macro, std::move(problem));
    }
    // The name behind a directive, across white space; empty when none follows.
    std::string_view nameAfter(std::size_t from, std::size_t& end) const {
        const std::size_t start = source_scan::skipSpace(text_, from);
        end = skipName(text_, start);
        return text_.substr(start, end - start);
    }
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

    const IncludeReader& includes_;
    const File* file_ = nullptr;
    std::string_view text_; // the text of file_
    PreprocessedSource result_;
    std::unordered_map<std::string, Macro> macros_;
    std::vector<Branch> branches_;
    bool active_ = true;
    std::size_t budget_;                                  // of text that expansions may still write
    std::size_t argumentBudget_ = kArgumentScanAllowance; // of text that may still be looked through for arguments
    // The included files open now, innermost last; those read so far, by the including file's path and the name.
    std::vector<std::string> openFiles_;
    std::unordered_map<std::string, IncludedFile> read_;
    std::size_t includedBytes_ = 0;
};

void Preprocessor::process(const File& file) {
    const File* outer = file_;
    file_ = &file;
    text_ = file.text;
    std::size_t pos = 0;
    while (pos < text_.size()) {
        const std::size_t tick = text_.find('`', pos);
        copy(pos, tick == npos ? text_.size() : tick);
        if (tick == npos) {
            break;
        }
        const std::size_t nameEnd = skipName(text_, tick + 1);
        pos = directive(tick, text_.substr(tick + 1, nameEnd - tick - 1), nameEnd);
    }
    file_ = outer;
    text_ = outer != nullptr ? std::string_view(outer->text) : std::string_view();
}

std::size_t Preprocessor::directive(std::size_t tick, std::string_view name, std::size_t nameEnd) {
    std::size_t end = nameEnd;
    if (name == "ifdef" || name == "ifndef" || name == "elsif") {
        const bool defined = macros_.contains(std::string(nameAfter(nameEnd, end)));
        if (name != "elsif") {
            const bool on = defined == (name == "ifdef");
            branches_.push_back({active_, on});
            active_ = active_ && on;
        } else if (!branches_.empty()) {
            Branch& branch = branches_.back();
            active_ = branch.outerActive && !branch.taken && defined;
            branch.taken = branch.taken || defined;
        }
    } else if (name == "else") {
        if (!branches_.empty()) {
            Branch& branch = branches_.back();
            active_ = branch.outerActive && !branch.taken;
            branch.taken = true;
        }
    } else if (name == "endif") {
        if (!branches_.empty()) {
            active_ = branches_.back().outerActive;
            branches_.pop_back();
        }
    } else if (name == "define") {
        end = define(nameEnd);
    } else if (name == "undef") {
        const std::string undefined(nameAfter(nameEnd, end));
        if (active_) {
            macros_.erase(undefined);
        }
    } else if (name == "undefineall") {
        if (active_) {
            macros_.clear();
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

// `define NAME text, or `define NAME(formal arguments) text, up to the end of its line; a backslash at a line's end
// carries the text on to the next line.
std::size_t Preprocessor::define(std::size_t nameEnd) {
    const std::size_t end = lineEnd(text_, nameEnd, true);
    const std::size_t nameStart = skipBlanksOnLine(text_, nameEnd);
    const std::size_t defined = std::min(skipName(text_, nameStart), end);
    if (!active_ || defined == nameStart) {
        return end;
    }
    Macro macro;
    std::size_t bodyStart = defined;
    if (defined < end && text_[defined] == '(') {
        macro.takesArguments = true;
        const std::size_t close = pastClosing(text_.substr(0, end), defined);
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
    macros_[std::string(text_.substr(nameStart, defined - nameStart))] = std::move(macro);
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
        result_.includeProblems.push_back({name, problem, result_.text.size()});
    }
}

std::string Preprocessor::readInclude(const std::string& name) {
    if (!includes_) {
        return "included files are not read here";
    }
    if (openFiles_.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
        return "included files nest deeper than " + std::to_string(kMaxIncludeDepth);
    }
    if (includedBytes_ >= kMaxIncludedBytes) {
        return "the included files hold more than " + std::to_string(kMaxIncludedBytes >> 20) + " MB in all";
    }
    auto [entry, added] = read_.try_emplace(file_->path + '\n' + name);
    if (added) {
        entry->second = includes_(name, file_->path);
    }
    IncludedFile& found = entry->second;
    if (!found.text) {
        return found.problem.empty() ? "it cannot be read" : found.problem;
    }
    if (std::find(openFiles_.begin(), openFiles_.end(), found.path) != openFiles_.end()) {
        return "it is included again from within itself";
    }
    includedBytes_ += std::max(found.text->size(), kLeastIncludeCost);
    if (includedBytes_ > kMaxIncludedBytes) {
        found.text.reset(); // kept no longer: what was refused must not fill memory either
        found.problem = "the included files hold more than " + std::to_string(kMaxIncludedBytes >> 20) + " MB in all";
        return found.problem;
    }
    File file;
    file.raw = source_scan::blankComments(*found.text, source_scan::Quotes::Double);
    file.text = source_scan::blankLiteralContents(file.raw, source_scan::Quotes::Double);
    file.path = found.path;
    openFiles_.push_back(found.path);
    process(file);
    openFiles_.pop_back();
    return {};
}

std::size_t Preprocessor::useMacro(std::size_t tick, std::string_view name, std::size_t nameEnd) {
    const auto found = active_ && !name.empty() ? macros_.find(std::string(name)) : macros_.end();
    std::size_t end = nameEnd;
    std::optional<std::string> body =
        found != macros_.end() ? bodyOf(found->first, found->second, text_, end, {}) : std::nullopt;
    if (!body) {
        copy(tick, nameEnd);
        return nameEnd;
    }
    expand(found->first, std::move(*body));
    return end;
}

std::optional<std::string> Preprocessor::bodyOf(const std::string& name, const Macro& macro, std::string_view text,
                                                std::size_t& pos, const std::unordered_set<std::string_view>& open) {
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
        body = macro.body;
    } else {
        const std::size_t paren = source_scan::skipSpace(text, pos);
        if (paren >= text.size() || text[paren] != '(') {
            noteProblem(name, "is used without its arguments");
            return std::nullopt;
        }
        // What is looked through for arguments is bounded, so that many uses whose arguments are never closed cannot
        // each look through the rest of the file.
        const std::string_view within = text.substr(0, paren + std::min(text.size() - paren, argumentBudget_));
        const std::size_t close = pastClosing(within, paren);
        argumentBudget_ -= (close == npos ? within.size() : close) - paren;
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
        if (!fits) {
            noteProblem(name, "takes " + std::to_string(macro.formals.size()) + " arguments, not " +
                                  std::to_string(splitArguments(text.substr(paren + 1, close - paren - 2)).size()));
            return std::nullopt;
        }
        body = substitute(macro, actuals);
        pos = close;
    }
    if (body.size() > budget_) {
        noteProblem(name, "expands too far");
        return std::nullopt;
    }
    budget_ -= body.size();
    return body;
}

// Writes the macro's text with the macros it uses expanded in turn, without recursion: a chain of macros as long as
// the file allows must not exhaust the stack.
void Preprocessor::expand(const std::string& name, std::string body) {
    struct Frame {
        std::string_view name;
        std::string_view body;
        std::size_t pos;
    };
    std::deque<std::string> bodies; // the texts of the open frames, which stay where they are as more are added
    bodies.push_back(std::move(body));
    std::vector<Frame> frames{{name, bodies.back(), 0}};
    std::unordered_set<std::string_view> open{name};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const std::size_t tick = frame.body.find('`', frame.pos);
        if (tick == npos) {
            result_.text.append(frame.body.substr(frame.pos));
            open.erase(frame.name);
            frames.pop_back();
            continue;
        }
        result_.text.append(frame.body.substr(frame.pos, tick - frame.pos));
        const std::size_t innerEnd = skipName(frame.body, tick + 1);
        const std::string inner(frame.body.substr(tick + 1, innerEnd - tick - 1));
        frame.pos = innerEnd;
        const auto found = inner.empty() ? macros_.end() : macros_.find(inner);
        std::size_t end = innerEnd;
        std::optional<std::string> used =
            found != macros_.end() ? bodyOf(found->first, found->second, frame.body, end, open) : std::nullopt;
        if (!used) {
            result_.text.append(frame.body.substr(tick, innerEnd - tick));
            continue;
        }
        frame.pos = end;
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
