#pragma once

#include <string>
#include <vector>

#include "model/sources/IncludedFile.h"
#include "model/sources/Port.h"

namespace ostrel {

// Reads the ports of a C block: every enumerator of a typedef enum named AnalogInputs, DigitalInputs, AnalogOutputs or
// DigitalOutputs is one port (analog 32 bits, digital 1 bit). The source is read as its compiler reads it (see
// c_source::compiledLines): lines are spliced, comments are blanks, the files it includes in quotes are read in their
// places as `includes` finds them, and only the lines that its conditional directives compile are read; directive
// lines and the contents of string and character literals declare nothing, and the names of macros that take no
// arguments stand for their texts. An enumeration's body runs to its closing brace, so an enumeration of another type
// gives no ports. A source the reader cannot take so (a condition it cannot evaluate or whose names it cannot know, a
// conditional without its #if or #endif, an #error that is compiled, a comment never closed, a port enumeration that
// uses a macro with arguments or takes enumerators from a file not read, a use of a macro with arguments that names
// one of the four types, no port enumeration beside an included file not read) gives no ports but its problem, naming
// the line. Parsing happens once, in the constructor; a source read without ports is reported on standard error.
class CParser {
public:
    explicit CParser(const std::string& source, const IncludeReader& includes = {});

    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getPorts() const { return ports; }
    // Why the ports cannot be read ("Line 4: cannot evaluate #if: division by zero"), or empty when they were.
    std::string getProblem() const { return problem; }

private:
    void parse(const std::string& source, const IncludeReader& includes);

    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::string problem;
};

} // namespace ostrel
