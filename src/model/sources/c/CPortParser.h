#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/sources/Port.h"

namespace ostrel {

// Reads the ports of a C block: every enumerator of a typedef enum named AnalogInputs, DigitalInputs, AnalogOutputs or
// DigitalOutputs is one port (analog 32 bits, digital 1 bit). The source is read as its compiler reads it (see
// c_source::compiledLines): lines are spliced, comments are blanks, and only the lines that its conditional
// directives compile, with the file's own macros, are read; directive lines and the contents of string and character
// literals declare nothing. A source the reader cannot take so (a condition it cannot evaluate, a conditional without
// its #if or #endif, an #error that is compiled, a comment never closed) gives no ports but its problem, naming the
// line. Parsing happens once, in the constructor; a source read without ports is reported on standard error.
class CParser {
public:
    explicit CParser(const std::string& source);

    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getPorts() const { return ports; }
    // Why the ports cannot be read ("Line 4: cannot evaluate #if: division by zero"), or empty when they were.
    std::string getProblem() const { return problem; }

private:
    void parse(const std::string& source);
    void addEnumeration(std::string_view body, std::string_view typeName);

    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::string problem;
};

} // namespace ostrel
