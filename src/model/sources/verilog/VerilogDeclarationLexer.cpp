#include "model/sources/verilog/VerilogDeclarationLexer.h"

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

using source_scan::isSpace;

bool isOpener(char c) {
    return c == '(' || c == '[' || c == '{';
}

bool isCloser(char c) {
    return c == ')' || c == ']' || c == '}';
}

char closerOf(char opener) {
    return opener == '(' ? ')' : opener == '[' ? ']' : '}';
}

} // namespace

void DeclarationLexer::advance() {
    pos_ = source_scan::skipSpace(text_, pos_);
    current_ = DeclarationToken{};
    current_.start = pos_;
    if (pos_ >= text_.size()) {
        return;
    }
    const std::size_t start = pos_;
    const char c = text_[start];
    std::size_t end = start + 1;
    if (isIdentifierStart(c)) {
        while (end < text_.size() && isIdentifierChar(text_[end])) {
            ++end;
        }
        current_.kind = Piece::Name;
        current_.text = text_.substr(start, end - start);
    } else if (c == '\\') { // an escaped name runs to the next white space
        while (end < text_.size() && !isSpace(text_[end])) {
            ++end;
        }
        current_.kind = end > start + 1 ? Piece::Name : Piece::Other;
        current_.text = text_.substr(start + (end > start + 1 ? 1 : 0), end - start - (end > start + 1 ? 1 : 0));
        current_.escaped = current_.kind == Piece::Name;
    } else if ((c >= '0' && c <= '9') || c == '\'') {
        while (end < text_.size() && (isIdentifierChar(text_[end]) || text_[end] == '\'' || text_[end] == '?')) {
            ++end;
        }
        current_.kind = Piece::Number;
        current_.text = text_.substr(start, end - start);
    } else if (isOpener(c)) {
        // The group runs to where its depth, counted over every kind of bracket, is back to none; it is closed when
        // the bracket there is its own.
        int64_t depth = 0;
        end = start;
        while (end < text_.size()) {
            const char d = text_[end++];
            if (d == '\\') { // an escaped name, which may hold brackets, runs to the next white space
                while (end < text_.size() && !isSpace(text_[end])) {
                    ++end;
                }
                continue;
            }
            depth += isOpener(d) ? 1 : isCloser(d) ? -1 : 0;
            if (depth == 0) {
                break;
            }
        }
        current_.closed = depth == 0 && text_[end - 1] == closerOf(c);
        current_.kind = c == '[' ? Piece::Range : c == '{' ? Piece::Braces : Piece::Parens;
        current_.text = text_.substr(start + 1, end - start - (current_.closed ? 2 : 1));
    } else if (c == ':' && end < text_.size() && text_[end] == ':') {
        ++end;
        current_.kind = Piece::Scope;
        current_.text = text_.substr(start, 2);
    } else {
        current_.kind = Piece::Other;
        current_.text = text_.substr(start, 1);
    }
    pos_ = end;
}

} // namespace ostrel::verilog
