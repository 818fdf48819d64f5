#include "model/sources/VerilogPreprocessor.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// How much longer than the source its expanded text may grow.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;

// Directives that take the rest of their line, and those that are one word.
constexpr std::array<std::string_view, 7> kLineDirectives = {
    "timescale", "include", "default_nettype", "unconnected_drive", "line", "pragma", "begin_keywords"};
constexpr std::array<std::string_view, 5> kWordDirectives = {"resetall", "celldefine", "endcelldefine",
                                                             "nounconnected_drive", "end_keywords"};

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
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

struct Macro {
    std::string body;
    bool takesArguments = false;
};

class Preprocessor {
public:
    explicit Preprocessor(std::string_view text) : text_(text), budget_(kExpansionAllowance) {
        result_.text.reserve(text.size());
    }

    PreprocessedSource run();

private:
    struct Branch {
        bool outerActive; // whether the text around the `ifdef is read
        bool taken;       // whether one of its branches so far was on
    };

    // Reads the directive or macro use whose backtick is at `tick` and whose name ends at `nameEnd`; returns where
    // the text goes on.
    std::size_t directive(std::size_t tick, std::string_view name, std::size_t nameEnd);
    std::size_t define(std::size_t nameEnd);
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
    void expand(const std::string& name, const Macro& macro);
    // The macro a use may be replaced by, or nothing with the reason noted.
    const Macro* expandable(std::string_view name, const std::unordered_set<std::string_view>& open);

    std::string_view text_;
    PreprocessedSource result_;
    std::unordered_map<std::string, Macro> macros_;
    std::vector<Branch> branches_;
    bool active_ = true;
    std::size_t budget_; // of text that expansions may still write
};

PreprocessedSource Preprocessor::run() {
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
    return std::move(result_);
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
    } else if (std::find(kLineDirectives.begin(), kLineDirectives.end(), name) != kLineDirectives.end()) {
        end = lineEnd(text_, nameEnd, false);
    } else if (std::find(kWordDirectives.begin(), kWordDirectives.end(), name) == kWordDirectives.end()) {
        // A macro use.
        const std::unordered_set<std::string_view> open;
        const Macro* macro = active_ && !name.empty() ? expandable(name, open) : nullptr;
        if (macro != nullptr) {
            expand(std::string(name), *macro);
        } else {
            copy(tick, nameEnd);
        }
        return nameEnd;
    }
    blank(tick, end);
    return end;
}

// `define NAME text, or `define NAME(arguments) text, up to the end of its line; a backslash at a line's end carries
// the text on to the next line.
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
        const std::size_t close = text_.find(')', defined);
        bodyStart = close == npos || close > end ? end : close + 1;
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

const Macro* Preprocessor::expandable(std::string_view name, const std::unordered_set<std::string_view>& open) {
    const auto found = macros_.find(std::string(name));
    if (found == macros_.end()) {
        return nullptr;
    }
    const char* problem = nullptr;
    if (found->second.takesArguments) {
        problem = "takes arguments";
    } else if (open.contains(name)) {
        problem = "refers to itself";
    } else if (found->second.body.size() > budget_) {
        problem = "expands too far";
    } else {
        budget_ -= found->second.body.size();
        return &found->second;
    }
    result_.macroProblems.emplace(found->first, problem);
    return nullptr;
}

// Writes the macro's text with the macros it uses expanded in turn, without recursion: a chain of macros as long as
// the file allows must not exhaust the stack.
void Preprocessor::expand(const std::string& name, const Macro& macro) {
    struct Frame {
        std::string_view name;
        std::string_view body;
        std::size_t pos;
    };
    std::vector<Frame> frames{{name, macro.body, 0}};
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
        const std::string_view inner = frame.body.substr(tick + 1, innerEnd - tick - 1);
        frame.pos = innerEnd;
        const Macro* used = inner.empty() ? nullptr : expandable(inner, open);
        if (used == nullptr) {
            result_.text.append(frame.body.substr(tick, innerEnd - tick));
            continue;
        }
        const auto key = macros_.find(std::string(inner));
        open.insert(key->first);
        frames.push_back({key->first, used->body, 0});
    }
}

} // namespace

PreprocessedSource preprocess(std::string_view text) {
    return Preprocessor(text).run();
}

} // namespace ostrel::verilog
