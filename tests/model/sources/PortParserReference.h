#pragma once

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "model/sources/Port.h"

namespace ostrel {
inline void PrintTo(const Port& port, std::ostream* out) {
    *out << "{" << port.direction << " " << port.kind << " " << port.width << " " << port.name << "}";
}
} // namespace ostrel

// Straightforward regular-expression readings of block sources, used to cross-check the hand-written scanners on
// small inputs, where the standard matcher is safe to run.
namespace ostrel_test {

struct ReferenceResult {
    std::string moduleName;
    std::vector<ostrel::Port> ports;
    std::string diagnostics;
};

inline std::string referenceStripComments(const std::string& text) {
    const std::regex line("//.*?$", std::regex::ECMAScript | std::regex::multiline);
    const std::regex block(R"(/\*[\s\S]*?\*/)");
    return std::regex_replace(std::regex_replace(text, line, ""), block, "");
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
    const std::string text = referenceStripComments(source);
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
    const std::regex declaration(
        R"(\s*(input|output|inout)\s*(wire|reg|logic)?\s*((?:signed|unsigned)(?=[\s\[]))?\s*(\[[^\]]+\])?\s*([\w\s,]+))");
    for (const std::string& piece : pieces) {
        std::smatch d;
        if (!std::regex_match(piece, d, declaration)) {
            result.diagnostics += "Unmatched declaration: " + piece + "\n";
            continue;
        }
        const int64_t width = d[4].matched ? rangeWidth(d[4].str()) : 1;
        for (const std::string& name : referenceWords(d[5].str())) {
            result.ports.push_back(ostrel::Port{d[1].str(), d[2].matched ? d[2].str() : "", width, name});
        }
    }
    return result;
}

inline ReferenceResult referenceC(const std::string& source) {
    ReferenceResult result;
    const std::string text = referenceStripComments(source);
    const std::regex enumeration(
        R"(typedef\s+enum\s*\{([\s\S]*?)\}\s*(AnalogInputs|DigitalInputs|AnalogOutputs|DigitalOutputs)\s*;)");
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
