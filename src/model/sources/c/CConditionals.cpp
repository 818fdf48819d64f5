/*
 * Joins a C source and the files it includes into one text in which directives and the lines of
 * groups that are off are blanks. UnitReader goes through each file line by line and calls itself
 * for an #include; macros, budget and the read-once paths are shared by the files, while open
 * conditionals belong to one file. `pieces` maps a place in the joined text back to its file, so
 * it has to be kept up to date wherever the text changes files. The first problem ends the
 * reading, and compiledLines then returns nothing but that problem.
 */
#include "model/sources/c/CConditionals.h"

#include <algorithm>
#include <unordered_set>

#include "model/sources/IncludeBudget.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/c/CCondition.h"
#include "model/sources/c/CStandard.h"
#include "model/sources/c/CTokens.h"
#include "model/sources/c/CUndefinedNames.h"

namespace ostrel::c_source {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// How many tokens the expansions of all conditions of a source may read beyond one per byte it reads.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;
// The largest line number #line may give, as C allows.
constexpr std::size_t kMaxLineNumber = 2147483647;

// "line 4" in the source ("Line 4" at the start of a sentence), "board.h, line 4" in an included file.
std::string lineIn(const SourceFile& file, std::size_t at, bool startsSentence = false) {
    // The line counted in the file itself: numbers given by #line do not change where a message
    // points.
    const std::string number = std::to_string(file.lines.lineOf(at));
    if (file.name.empty()) {
        return (startsSentence ? "Line " : "line ") + number;
    }
    return file.name + ", line " + number;
}

// One #if, #ifdef or #ifndef and the groups that follow it up to its #endif.
struct Conditional {
    std::size_t at;             // where its directive stands
    std::string_view directive; // "if", "ifdef" or "ifndef"
    bool outerCompiled;         // whether the lines around it are compiled
    bool decided;               // whether a group of it was compiled, or none may be
    bool sawElse;
};

// Fills the CompiledLines it was given, in a single read(). Macros are kept twice: `macros` is the
// state at the line being read and answers the conditions, while unit.macros records each
// definition and #undef with its place in the joined text.
class UnitReader {
public:
    UnitReader(const IncludeReader& includes, CompiledLines& unit) : unit(unit), includes(includes) {
        for (const PredefinedMacro& predefined : predefinedMacros()) {
            // Only __LINE__ is marked as a line macro; lookup() makes its text anew for each use.
            const Macro macro{false, predefined.body, predefined.name == "__LINE__"};
            macros.emplace(std::string(predefined.name), macro);
            unit.macros.define(predefined.name, 0, macro);
        }
    }

    void read(std::string_view source) {
        // One token per byte plus the allowance: a source of 1000 bytes starts with 1000 + 1048576
        // = 1049576 tokens, and include() adds the size of each file it reads.
        budget = {source.size() + kExpansionAllowance, includes.readingAllowance()};
        unit.text.reserve(source.size());
        // Each file is allocated on its own, because the context and the macro bodies are views of
        // its clean text and must stay valid while the vector grows.
        unit.files.push_back(std::make_unique<SourceFile>("", source));
        readFile(0, "");
    }

private:
    // What is being read: which file, and the state of its conditionals.
    struct Context {
        std::size_t index = 0;
        const SourceFile* file = nullptr;
        std::string_view text; // the file's clean text
        std::string path;      // where it lies; empty for the source
        std::vector<Conditional> open;
        bool compiled = true;
    };

    void readFile(std::size_t index, std::string path) {
        // The including file's state is set aside and put back at the end. The new context starts
        // with no open conditionals, so an #if has to be closed in the file that opened it.
        Context outer = std::move(context);
        context = Context{index, unit.files[index].get(), unit.files[index]->clean, std::move(path), {}, true};
        const std::string_view text = context.text;
        undefinedNames.noteFile(text);
        // Must come before any text of this file is appended, as the piece begins at the present
        // end of the joined text.
        addPiece(0);
        std::size_t line = 0;
        while (line < text.size() && unit.problem.empty()) {
            const std::size_t end = std::min(text.find('\n', line), text.size());
            const std::size_t at = skipLineBlanks(text, line);
            const bool hash = at < end && text[at] == '#';
            // "%:" is C's other spelling of #. It is two characters long, so the directive's name
            // is looked for one place further on.
            const bool digraph = at + 1 < end && text[at] == '%' && text[at + 1] == ':';
            if (hash || digraph) {
                // The blanks go in before the directive is carried out: text that an #include
                // brings then stands behind them and before the line's own line break, and a macro
                // takes effect behind its #define.
                blank(line, end);
                directive(at, at + (hash ? 1 : 2), end);
            } else if (!context.compiled) {
                blank(line, end);
            } else {
                unit.text.append(text.substr(line, end - line));
            }
            // Lines that are off keep their line break too, so line counts still agree with the
            // file. A last line without a break gets none.
            if (end < text.size()) {
                unit.text += '\n';
            }
            line = end + 1;
        }
        // The end of the file is given as the place of discovery, because a comment never closed
        // anywhere in the file may have swallowed the #endif.
        if (!context.open.empty()) {
            fail(context.open.back().at, "#" + std::string(context.open.back().directive) + " without #endif",
                 text.size());
        }
        if (context.file->unclosedComment != npos) {
            fail(context.file->unclosedComment, "comment never closed");
        }
        context = std::move(outer);
    }

    // From here on, the text is that of the file being read from `fileAt` on.
    void addPiece(std::size_t fileAt) {
        const CompiledLines::Piece piece{unit.text.size(), context.index, fileAt};
        // Happens when nothing was appended since the last piece, as with an empty included file:
        // its piece at 40 is replaced by the one that resumes the outer file at 40. The starts
        // thus keep rising strictly, which pieceOf() needs for its search.
        if (!unit.pieces.empty() && unit.pieces.back().textAt == piece.textAt) {
            unit.pieces.back() = piece;
        } else {
            unit.pieces.push_back(piece);
        }
    }

    // Notes the problem at `at` of the file being read, found at `foundAt`, unless one was noted: a comment never
    // closed in front of where it was found hides what the problem was found in.
    void fail(std::size_t at, std::string why, std::size_t foundAt = npos) {
        if (!unit.problem.empty()) {
            return;
        }
        const std::size_t unclosed = context.file->unclosedComment;
        // With an #if at 10 that has no #endif, a comment opened at 50 and a file of 90
        // characters, 50 < 90 puts the blame on the comment; compared with 10 it would not.
        if (unclosed != npos && unclosed < (foundAt == npos ? at : foundAt)) {
            at = unclosed;
            why = "comment never closed";
        }
        unit.problem = lineIn(*context.file, at, true) + ": " + why;
    }

    // One blank for each character, since where() and lineNumber() find the place in the file by
    // counting characters from the start of the piece.
    void blank(std::size_t from, std::size_t to) { unit.text.append(to - from, ' '); }

    // The directive whose # stands at `at`, its name behind `afterHash`, its line ending at `end`.
    void directive(std::size_t at, std::size_t afterHash, std::size_t end) {
        // Cut only at the end, so that places in `line` are places in the file, and `rest` remains
        // a view of the file's text as originOf() requires.
        const std::string_view line = context.text.substr(0, end);
        const std::size_t nameStart = skipLineBlanks(line, afterHash);
        const std::size_t nameEnd = skipIdentifier(line, nameStart);
        const std::string_view name = line.substr(nameStart, nameEnd - nameStart);
        const std::string_view rest = line.substr(nameEnd);
        bool& compiled = context.compiled;
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            // Inside a group that is off the condition is not evaluated, so nothing in it can be a
            // problem.
            const bool holds = compiled && condition(at, name, rest);
            // An #if inside a group that is off counts as decided from the start. In "#if 0", "#if
            // 1", "#else" the inner #else therefore finds `decided` true and stays off.
            context.open.push_back({at, name, compiled, !compiled || holds, false});
            compiled = compiled && holds;
        } else if (name == "elif" || name == "elifdef" || name == "elifndef") {
            if (Conditional* group = innermost(at, name)) {
                if (group->sawElse) {
                    fail(at, "#" + std::string(name) + " after #else");
                    return;
                }
                // Once a group was compiled, the conditions behind it are not evaluated.
                compiled = !group->decided && condition(at, name, rest);
                // Stays true once set: after "#if 0" and "#elif 1", a further "#elif 1" is off.
                group->decided = group->decided || compiled;
            }
        } else if (name == "else") {
            if (Conditional* group = innermost(at, name)) {
                if (group->sawElse) {
                    fail(at, "#else after #else");
                    return;
                }
                group->sawElse = true;
                compiled = !group->decided;
                // Set even if the #else itself is off; a later #elif or #else is refused by
                // sawElse.
                group->decided = true;
            }
        } else if (name == "endif") {
            if (innermost(at, name) != nullptr) {
                // Goes back to the state around the conditional rather than to true, so the rest
                // of an outer group that is off stays off.
                compiled = context.open.back().outerCompiled;
                context.open.pop_back();
            }
        } else if (compiled) {
            // In a group that is off the other directives do nothing: no macro is defined, no file
            // read and no #error raised.
            otherDirective(at, name, rest, end);
        }
    }

    // The conditional that an #elif, #else or #endif belongs to, or null with the problem noted.
    // Only those of the current file are looked at, so an included file cannot continue an #if of
    // the file including it. The pointer holds until `open` changes.
    Conditional* innermost(std::size_t at, std::string_view name) {
        if (context.open.empty()) {
            fail(at, "#" + std::string(name) + " without #if");
            return nullptr;
        }
        return &context.open.back();
    }

    // The macro that `name` stands for at `at` of the file being read.
    std::optional<Macro> lookup(std::string_view name, std::size_t at) {
        const auto found = macros.find(name);
        if (found == macros.end()) {
            return std::nullopt;
        }
        // A copy, so that the line number filled in below does not end up in the table.
        Macro macro = found->second;
        if (macro.isLine) {
            // The body is a view, so its string needs an owner that outlasts the expansion. A
            // deque leaves its elements in place when it grows; in a vector, short strings would
            // move and the views would dangle.
            macro.body = lineNumbers.emplace_back(std::to_string(context.file->lineNumber(at)));
        }
        return macro;
    }

    // `rest` must be a view of the current file's text, as the place is the distance between the
    // two pointers. It lets __LINE__ in a directive find its line.
    std::size_t originOf(std::string_view rest) const {
        return static_cast<std::size_t>(rest.data() - context.text.data());
    }

    // Whether the condition of a compiled #if, #ifdef, #ifndef, #elif, #elifdef or #elifndef holds.
    bool condition(std::size_t at, std::string_view name, std::string_view rest) {
        const std::string directive = "#" + std::string(name);
        if (name == "if" || name == "elif") {
            const ConditionValue value =
                evaluateCondition(rest, originOf(rest), lookupMacro, budget, [this](std::string_view undefined) {
                    return undefinedNames.whyUnknown(undefined, unit);
                });
            // Asked first because an unknown name sets `problem` as well, and the message should
            // name what the condition depends on.
            if (!value.unknownName.empty()) {
                fail(at, directive + " depends on " + value.unknownName + ", " + value.problem);
            } else if (!value.problem.empty()) {
                fail(at, value.problem == "no condition" ? directive + " has no condition"
                                                         : "cannot evaluate " + directive + ": " + value.problem);
            }
            return value.isTrue;
        }
        const std::string_view macro = macroName(at, name, rest);
        if (macro.empty()) {
            return false;
        }
        // Having no macro here does not settle the matter: whyUnknown() may give a reason why the
        // name cannot be taken as undefined, and then the directive is a problem instead of an
        // answer.
        const bool defined = macros.contains(macro);
        if (!defined) {
            if (const std::string why = undefinedNames.whyUnknown(macro, unit); !why.empty()) {
                fail(at, directive + " depends on " + std::string(macro) + ", " + why);
            }
        }
        // Only "ifndef" and "elifndef" end in "ndef". For #ifndef of a name without a macro both
        // sides are false, so the condition holds.
        return defined == !name.ends_with("ndef");
    }

    // The macro name that `rest` of a directive begins with, or empty with a problem.
    std::string_view macroName(std::size_t at, std::string_view name, std::string_view rest) {
        const std::optional<Token> first = TokenReader(rest).next();
        if (!first || first->kind != TokenKind::Identifier) {
            fail(at, "#" + std::string(name) + " needs a macro name" +
                         (!first ? "" : ", not '" + std::string(first->text) + "'"));
            return {};
        }
        // Refused only where it would be defined or undefined; the #ifdef family may ask about it
        // like any other name.
        if (first->text == "defined" && (name == "define" || name == "undef")) {
            fail(at, "'defined' cannot be a macro name");
            return {};
        }
        // A view into `rest`, which define() relies on to compute where the name ends.
        return first->text;
    }

    // A directive other than a conditional in a compiled group; `rest` follows its name, up to the line's `end`.
    void otherDirective(std::size_t at, std::string_view name, std::string_view rest, std::size_t end) {
        if (name == "define") {
            define(at, rest);
        } else if (name == "undef") {
            const std::string_view macro = macroName(at, name, rest);
            if (!macro.empty()) {
                const auto found = macros.find(macro);
                if (found != macros.end()) {
                    macros.erase(found);
                }
                unit.macros.undefine(macro, unit.text.size());
            }
        } else if (name == "include" || name == "include_next" || name == "import") {
            include(at, name, rest, end);
        } else if (name == "pragma") {
            const std::optional<Token> first = TokenReader(rest).next();
            if (first && first->text == "once" && !context.path.empty()) {
                readOnce.insert(context.path);
            }
        } else if (name == "line") {
            renumber(at, rest, end);
        } else if (name == "error") {
            const std::size_t start = skipLineBlanks(rest, 0);
            std::size_t stop = rest.size();
            while (stop > start && isLineBlank(rest[stop - 1])) {
                --stop;
            }
            // The message is taken from the clean text, without the blanks around it.
            fail(at, "#error " + std::string(rest.substr(start, stop - start)));
        }
    }

    void define(std::size_t at, std::string_view rest) {
        const std::string_view name = macroName(at, "define", rest);
        if (name.empty()) {
            return;
        }
        // NAME( without a blank between takes arguments; NAME (x) stands for "(x)".
        const auto nameEnd = static_cast<std::size_t>(name.data() + name.size() - rest.data());
        Macro macro;
        macro.takesArguments = nameEnd < rest.size() && rest[nameEnd] == '(';
        // The body starts one place behind parametersEnd, hence the - 1 for a macro without
        // arguments. In " MAX(a,b) a" the name ends at 4 and the ')' stands at 8, so the body is "
        // a". Without a ')' the body is empty.
        const std::size_t parametersEnd = macro.takesArguments ? rest.find(')', nameEnd) : nameEnd - 1;
        macro.body = parametersEnd == npos ? std::string_view() : rest.substr(parametersEnd + 1);
        // A second #define of the same name replaces the first without a message.
        macros[std::string(name)] = macro;
        unit.macros.define(name, unit.text.size(), macro);
    }

    // #include "file", #include <header>, or #include with a macro that stands for either; `end` ends its line.
    void include(std::size_t at, std::string_view directive, std::string_view rest, std::size_t end) {
        std::string file;
        std::string header;
        if (!includedName(rest, file, header)) {
            fail(at, "#" + std::string(directive) + " names no file in quotes or angle brackets");
            return;
        }
        // Headers in angle brackets are not opened, only noted as unread, so that names they might
        // define can be judged later.
        if (!header.empty()) {
            noteUnread(at, {}, header);
            return;
        }
        const IncludeBudget::Answer answer = includes.read(file, context.path, openIncludes);
        if (answer.file == nullptr) {
            // The same reason several times in a row is stored once, and the unread includes share
            // it.
            if (unit.reasons.empty() || unit.reasons.back() != answer.problem) {
                unit.reasons.push_back(answer.problem);
            }
            noteUnread(at, unit.reasons.back(), {});
            return;
        }
        const std::string& path = answer.file->path;
        // Decided by the path the file was found at, not by the name written in the directive.
        if (readOnce.contains(path)) {
            return;
        }
        // Marked before the file is read, so a file that imports itself is not read again.
        if (directive == "import") {
            readOnce.insert(path);
        }
        unit.files.push_back(std::make_unique<SourceFile>(std::move(file), *answer.file->text));
        budget.tokens += answer.file->text->size();
        // Counts the includes being read at this moment, not those read so far; includes.read() is
        // given this depth.
        ++openIncludes;
        readFile(unit.files.size() - 1, path);
        --openIncludes;
        // Only after readFile() has put back the outer context, whose index the piece takes. The
        // outer file goes on at the end of the directive's line, as the line itself is already in
        // the text as blanks.
        addPiece(end);
    }

    // The file an #include names in quotes, or the header it names in angle brackets; false when it names neither.
    bool includedName(std::string_view rest, std::string& file, std::string& header) {
        const std::size_t start = skipLineBlanks(rest, 0);
        const char open = start < rest.size() ? rest[start] : '\0';
        if (open == '"' || open == '<') {
            const std::size_t close = rest.find(open == '"' ? '"' : '>', start + 1);
            if (close == npos) {
                return false;
            }
            (open == '"' ? file : header) = std::string(rest.substr(start + 1, close - start - 1));
            // "<>" is refused here, while empty quotes pass as a file with an empty name.
            return !header.empty() || open == '"';
        }
        // Neither form is written out, so the line is expanded. A macro may give a string or the
        // separate tokens of a header in angle brackets.
        MacroExpander expander(rest, originOf(rest), lookupMacro, budget);
        std::optional<ExpandedToken> token = expander.next();
        // The check for the opening quote turns away strings with a prefix, such as L"a.h", and
        // the quotes are then cut off: "a.h" has 5 characters, of which 3 remain.
        if (token && token->token.kind == TokenKind::String && token->token.text.starts_with('"')) {
            file = std::string(token->token.text.substr(1, token->token.text.size() - 2));
            return true;
        }
        if (!token || !token->token.is("<")) {
            return false;
        }
        // The tokens are joined without the blanks between them, so < sys / types.h > names
        // sys/types.h.
        while ((token = expander.next()) && !token->token.is(">")) {
            header += token->token.text;
        }
        // No token here means that the line ended before the ">".
        return token.has_value() && !header.empty();
    }

    void noteUnread(std::size_t at, std::string_view why, const std::string& header) {
        // Keeps both places: where the include stands in the joined text, and where in its own
        // file for the messages.
        unit.unreadIncludes.push_back({unit.text.size(), context.index, at, why});
        undefinedNames.noteUnread(unit.unreadIncludes.size() - 1, header);
    }

    // #line NUMBER, optionally followed by a file name: the line behind it has that number.
    void renumber(std::size_t at, std::string_view rest, std::size_t end) {
        // Expanded first, so the number may come from a macro. Whatever follows the number is not
        // looked at.
        MacroExpander expander(rest, originOf(rest), lookupMacro, budget);
        const std::optional<ExpandedToken> token = expander.next();
        const std::string_view digits = token ? token->token.text : std::string_view();
        std::size_t number = 0;
        bool read = token && token->token.kind == TokenKind::Number && !digits.empty();
        for (const char c : digits) {
            // Tested before each multiplication, so that a long row of digits cannot wrap round to
            // a small number and be accepted. 2147483648 passes the loop, as 214748364 was still
            // in range before its last digit, and is refused below.
            read = read && c >= '0' && c <= '9' && number <= kMaxLineNumber;
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        if (!read || number > kMaxLineNumber) {
            fail(at, "#line needs a line number" + (token ? ", not '" + std::string(digits) + "'" : std::string()));
            return;
        }
        // The line is taken at the directive's end, since the new number belongs to the line
        // behind it. Entries are added in reading order, which lineNumber() depends on.
        unit.files[context.index]->renumberings.push_back({context.file->lines.lineOf(end), number});
    }

    CompiledLines& unit;
    IncludeBudget includes;
    Context context;
    Macros macros;
    std::deque<std::string> lineNumbers; // the texts __LINE__ stood for
    // Holds `this`, so the reader must not be copied or moved. It looks names up in the state at
    // the time of the call.
    MacroLookup lookupMacro = [this](std::string_view name, std::size_t at) { return lookup(name, at); };
    // Shared by the conditions, #include and #line of all files, so that their expansions are
    // limited together.
    ExpansionBudget budget;
    int openIncludes = 0;
    std::unordered_set<std::string> readOnce; // the paths of files read no more than once
    UndefinedNames undefinedNames;
};

} // namespace

// Cleans the text once and hands the result on, as the members below all come from the same
// cleaning.
SourceFile::SourceFile(std::string name, std::string_view text) : SourceFile(std::move(name), cleanText(text)) {}

SourceFile::SourceFile(std::string name, CleanText cleaned)
    : name(std::move(name)), clean(std::move(cleaned.text)), unclosedComment(cleaned.unclosedComment), lines(cleaned) {}

std::size_t SourceFile::lineNumber(std::size_t at) const {
    const std::size_t line = lines.lineOf(at);
    const auto after = std::find_if(renumberings.rbegin(), renumberings.rend(),
                                    [&](const Renumbering& r) { return r.directiveLine < line; });
    return after == renumberings.rend() ? line : after->number + (line - after->directiveLine - 1);
}

// The piece that holds `at` is the last one starting at or before it: with pieces at 0, 40 and 95,
// place 40 finds 95 as the first behind it and steps back to 40. Needs at least one piece, and
// reading a source always adds one at 0, but a result with a problem has none.
const CompiledLines::Piece& CompiledLines::pieceOf(std::size_t at) const {
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), at,
                                        [](std::size_t place, const Piece& piece) { return place < piece.textAt; });
    return *std::prev(after);
}

// With a piece that starts at 95 in the text and at 30 in its file, place 100 is place 35 of the
// file.
std::string CompiledLines::where(std::size_t at) const {
    const Piece& piece = pieceOf(at);
    return lineIn(*files[piece.file], piece.fileAt + (at - piece.textAt), true);
}

std::size_t CompiledLines::lineNumber(std::size_t at) const {
    const Piece& piece = pieceOf(at);
    // Unlike where(), this follows #line, so the two can give different numbers for the same
    // place.
    return files[piece.file]->lineNumber(piece.fileAt + (at - piece.textAt));
}

std::string CompiledLines::directiveOf(const UnreadInclude& include) const {
    const std::string_view text = files[include.file]->clean;
    // On a last line without a line break the length is larger than what is left, and substr stops
    // at the end of the text.
    const std::string_view line =
        text.substr(include.directiveAt, text.find('\n', include.directiveAt) - include.directiveAt);
    // As written, each run of blanks one blank, and the # right before the directive's name.
    std::string written;
    for (const char c : line) {
        if (!isLineBlank(c)) {
            // For example, "#  include   "a.h"  " becomes "#include "a.h"": blanks right behind
            // the # are dropped, later runs shrink to one, and the one left at the end is removed
            // below.
            written += c;
        } else if (!written.empty() && written.back() != ' ' && written != "#" && written != "%:") {
            written += ' ';
        }
    }
    while (!written.empty() && written.back() == ' ') {
        written.pop_back();
    }
    return written;
}

std::string CompiledLines::whereIs(const UnreadInclude& include) const {
    return lineIn(*files[include.file], include.directiveAt);
}

CompiledLines compiledLines(std::string_view source, const IncludeReader& includes) {
    CompiledLines unit;
    UnitReader(includes, unit).read(source);
    if (!unit.problem.empty()) {
        // A fresh result, so that no half-read text, pieces or macros reach the caller along with
        // the problem.
        CompiledLines refused;
        refused.problem = std::move(unit.problem);
        return refused;
    }
    // Done on the joined text alone and only after the reading: the clean texts of the files keep
    // their literals, from which directiveOf() still shows the names of unread files.
    unit.text = source_scan::blankLiteralContents(std::move(unit.text), source_scan::Quotes::DoubleAndSingle);
    return unit;
}

} // namespace ostrel::c_source
