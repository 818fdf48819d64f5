#pragma once

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "model/sources/Port.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/VerilogPortParser.h"

namespace ostrel {
inline void PrintTo(const Port& port, std::ostream* out) {
    *out << "{" << port.direction << " " << port.kind << " " << port.width << " " << port.name << "}";
}
inline void PrintTo(const PortWarning& warning, std::ostream* out) {
    *out << "{" << warning.port << ": " << warning.text << "}";
}
} // namespace ostrel

// Straightforward regular-expression readings of block sources, used to cross-check the hand-written scanners on
// small inputs, where the standard matcher is safe to run.
namespace ostrel_test {

struct ReferenceResult {
    std::string moduleName;
    std::vector<ostrel::Port> ports;
    std::string diagnostics;
    std::string problem; // why the source is refused (C: a comment never closed); empty when it is read
};

// One pass over the text: at each place the first of a literal, a line comment or a block comment that matches there
// is taken; literals are kept, and each comment becomes a blank followed by the line breaks it holds.
inline std::string referenceBlankComments(const std::string& text, ostrel::source_scan::Quotes quotes) {
    const std::string literal = R"("(?:[^"\\\n\r]|\\(?:\r\n|[\s\S])?)*"?)";
    const std::string character = R"('(?:[^'\\\n\r]|\\(?:\r\n|[\s\S])?)*'?)";
    const std::string block = R"(/\*[\s\S]*?\*/)";
    const bool c = quotes == ostrel::source_scan::Quotes::DoubleAndSingle;
    const std::string line = c ? R"(//(?:\\(?:\r\n|[\n\r])|[^\n\r])*)" : R"(//[^\n\r]*)";
    const std::regex pieces(literal + (c ? "|" + character : std::string()) + "|" + line + "|" + block);
    std::string result;
    auto from = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pieces); it != std::sregex_iterator(); ++it) {
        const std::string piece = it->str();
        result.append(from, (*it)[0].first);
        if (!(piece.size() >= 2 && piece[0] == '/' && (piece[1] == '/' || piece[1] == '*'))) {
            result += piece;
        } else {
            result += ' ' + std::regex_replace(piece, std::regex(R"([^\n\r])"), "");
        }
        from = (*it)[0].second;
    }
    result.append(from, text.cend());
    return result;
}

// In a text whose comments are blanks, every literal keeps its quotes and line breaks, and the rest of it becomes
// blanks.
inline std::string referenceBlankLiteralContents(const std::string& text, ostrel::source_scan::Quotes quotes) {
    const std::string doubleOnly = R"((")((?:[^"\\\n\r]|\\(?:\r\n|[\s\S])?)*)("?))";
    const std::string character = R"((')((?:[^'\\\n\r]|\\(?:\r\n|[\s\S])?)*)('?))";
    const bool c = quotes == ostrel::source_scan::Quotes::DoubleAndSingle;
    const std::regex pieces(c ? doubleOnly + "|" + character : doubleOnly);
    std::string result;
    auto from = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pieces); it != std::sregex_iterator(); ++it) {
        const int group = (*it)[1].matched ? 1 : 4;
        result.append(from, (*it)[0].first);
        result += (*it)[group].str();
        result += std::regex_replace((*it)[group + 1].str(), std::regex(R"([^\n\r])"), " ");
        result += (*it)[group + 2].str();
        from = (*it)[0].second;
    }
    result.append(from, text.cend());
    return result;
}

inline std::vector<std::string> referenceWords(const std::string& text) {
    std::vector<std::string> result;
    const std::regex word(R"(\b\w+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        result.push_back(it->str());
    }
    return result;
}

// `rangeWidth` evaluates a range text (the hand-written parser's own arithmetic; not under test here).
template <typename RangeWidth>
ReferenceResult referenceVerilog(const std::string& source, RangeWidth rangeWidth,
                                 std::vector<std::pair<std::string, int>>* parameters = nullptr) {
    ReferenceResult result;
    const std::string text = referenceBlankLiteralContents(
        referenceBlankComments(source, ostrel::source_scan::Quotes::Double), ostrel::source_scan::Quotes::Double);
    const std::regex header(R"(\bmodule\s+(\w+)\s*(#\s*\(([\s\S]*?)\)\s*)?\s*\(([\s\S]*?)\)\s*;)");
    std::smatch m;
    if (!std::regex_search(text, m, header)) {
        result.diagnostics = "Module not found in the provided code.\n";
        return result;
    }
    result.moduleName = m[1].str();
    const std::string parameterText = m[3].str();
    const std::string portText = m[4].str();
    if (parameters != nullptr && !parameterText.empty()) {
        const std::regex parameter(R"(\s*parameter\s+(\w+)\s*=\s*([\w\+\-\*/\s]+)\s*)");
        for (auto it = std::sregex_iterator(parameterText.begin(), parameterText.end(), parameter);
             it != std::sregex_iterator(); ++it) {
            int value = 0;
            try {
                value = std::stoi((*it)[2].str());
            } catch (...) {
            }
            parameters->emplace_back((*it)[1].str(), value);
        }
    }
    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    for (char c : portText) {
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        }
        if (c == ',' && depth == 0) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        pieces.push_back(current);
    }
    // Verilog's own type keywords, and those only SystemVerilog reserves, which name a port where a comma, a closing
    // parenthesis or the end of the piece follows them.
    const std::string verilogTypes =
        "wire|wand|wor|tri|tri0|tri1|triand|trior|trireg|supply0|supply1|reg|integer|time|real|realtime";
    const std::string freeTypes = "uwire|var|logic|bit|byte|shortint|int|longint|shortreal";
    const std::string lastInPiece = R"(\s*(?:[,)][\s\S]*)?)";
    const std::regex declaration(R"(\s*(input|output|inout)(?!\w)((?:\s*(?:(?:)" + verilogTypes + R"()(?!\w)|(?:)" +
                                 freeTypes + R"()(?!\w)(?!)" + lastInPiece +
                                 R"($)))*)\s*((?:signed|unsigned)(?!\w))?\s*(\[[^\]]+\])?([\w\s,]+))");
    const std::regex keyword("input|output|inout|signed|unsigned|" + verilogTypes);
    const std::regex freeType(freeTypes);
    const std::regex endOfName(lastInPiece);
    const std::map<std::string, int64_t> typeWidths = {{"byte", 8},       {"shortint", 16}, {"int", 32},
                                                       {"longint", 64},   {"integer", 32},  {"time", 64},
                                                       {"shortreal", 32}, {"real", 64},     {"realtime", 64}};
    for (const std::string& piece : pieces) {
        std::smatch d;
        bool matched = std::regex_match(piece, d, declaration);
        std::vector<std::string> names;
        const std::string nameList = matched ? d[5].str() : std::string();
        const std::regex word(R"(\b\w+\b)");
        for (auto it = std::sregex_iterator(nameList.begin(), nameList.end(), word); it != std::sregex_iterator();
             ++it) {
            const std::string name = it->str();
            names.push_back(name);
            matched = matched && !std::regex_match(name, keyword) &&
                      (!std::regex_match(name, freeType) || std::regex_match(it->suffix().str(), endOfName));
        }
        if (!matched) {
            result.diagnostics += "Unmatched declaration: " + piece + "\n";
            continue;
        }
        std::string kind;
        int64_t width = 1;
        for (const std::string& type : referenceWords(d[2].str())) {
            kind += (kind.empty() ? "" : " ") + type;
            if (const auto own = typeWidths.find(type); own != typeWidths.end()) {
                width = own->second;
            }
        }
        if (d[4].matched) {
            width = rangeWidth(d[4].str());
        }
        for (const std::string& name : names) {
            result.ports.push_back(ostrel::Port{d[1].str(), kind, width, name});
        }
    }
    return result;
}

inline ReferenceResult referenceC(const std::string& source) {
    ReferenceResult result;
    // A backslash at the end of a line joins it to the next before anything else is read.
    const std::string spliced = std::regex_replace(source, std::regex(R"(\\[ \t\f\v]*(\r\n|\n|\r))"), "");
    const std::string text =
        referenceBlankLiteralContents(referenceBlankComments(spliced, ostrel::source_scan::Quotes::DoubleAndSingle),
                                      ostrel::source_scan::Quotes::DoubleAndSingle);
    // What is left of a block comment's opener outside literals was never closed.
    if (text.find("/*") != std::string::npos) {
        result.problem = "comment never closed";
        return result;
    }
    const std::regex enumeration(
        R"(\btypedef\s+enum\s*\{([\s\S]*?)\}\s*(AnalogInputs|DigitalInputs|AnalogOutputs|DigitalOutputs)\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), enumeration); it != std::sregex_iterator(); ++it) {
        const std::string type = (*it)[2].str();
        const bool analog = type.rfind("Analog", 0) == 0;
        const bool input = type.find("Inputs") != std::string::npos;
        for (const std::string& name : referenceWords((*it)[1].str())) {
            result.ports.push_back(ostrel::Port{input ? "input" : "output", type, analog ? 32 : 1, name});
        }
    }
    if (result.ports.empty()) {
        result.diagnostics = "No valid enum port declarations found in the provided code.\n";
    }
    return result;
}

} // namespace ostrel_test
