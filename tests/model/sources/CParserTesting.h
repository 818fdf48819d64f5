#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sources/IncludedFile.h"
#include "model/sources/Port.h"
#include "model/sources/c/CPortParser.h"

// Reading C block sources in tests: what the parser gives, with what it writes to standard error.
namespace ostrel_test {

struct ParsedC {
    std::vector<ostrel::Port> ports;
    std::vector<ostrel::Port> inputs;
    std::vector<ostrel::Port> outputs;
    std::string diagnostics;
    std::string problem;
};

inline ParsedC parseC(const std::string& source, const ostrel::IncludeReader& includes = {}) {
    testing::internal::CaptureStderr();
    const ostrel::CParser parser(source, includes);
    return ParsedC{parser.getPorts(), parser.getInputs(), parser.getOutputs(), testing::internal::GetCapturedStderr(),
                   parser.getProblems().empty() ? std::string() : parser.getProblems().front()};
}

inline const std::string kNoPorts = "No valid enum port declarations found in the provided code.\n";

// The names of the ports read, one blank apart, or the problem when the source is refused.
inline std::string namesOrProblem(const std::string& source, const ostrel::IncludeReader& includes = {}) {
    const ParsedC parsed = parseC(source, includes);
    if (!parsed.problem.empty()) {
        return parsed.problem;
    }
    std::string result;
    for (const ostrel::Port& port : parsed.ports) {
        result += (result.empty() ? "" : " ") + port.name;
    }
    return result;
}

inline std::string enumeration(const std::string& name) {
    return "typedef enum { " + name + " } DigitalInputs;\n";
}

} // namespace ostrel_test
