#pragma once

#include <string>
#include <vector>

#include "model/sources/IncludedFile.h"
#include "model/sources/Port.h"

namespace ostrel {

// Reads the ports of a C block: every enumerator of an enumeration that a typedef names AnalogInputs, DigitalInputs,
// AnalogOutputs or DigitalOutputs is one port (analog 32 bits, digital 1 bit), in source order. The source is read as
// its compiler reads it (see c_source::compiledLines): lines are spliced, comments are blanks, the files it includes
// in quotes are read in their places as `includes` finds them, and only the lines that its conditional directives
// compile are read; directive lines and the contents of string and character literals declare nothing, and the names
// of macros that take no arguments stand for their texts. The enumeration is read as C reads it: with or without a
// tag ("typedef enum tag { ... } AnalogInputs;", or "typedef enum tag AnalogInputs;" of one declared before), named
// by the typedef's declarator that is the type name alone ("} AnalogInputs, *AnalogInputsPtr;"), or by a typedef of a
// name that a typedef before gave it ("typedef enum { ... } din_t; typedef din_t DigitalInputs;"); an enumerator's
// value, a constant expression up to the next comma, gives no port. An enumeration of another type gives no ports.
// A source the reader cannot take so gives no ports but its problem, naming the line: a condition it cannot evaluate
// or whose names it cannot know, a conditional without its #if or #endif, an #error that is compiled, a comment never
// closed, a port enumeration that is not C (a value that is no constant expression, a missing comma, no enumerator),
// that uses a macro with arguments or takes enumerators from a file not read, one of the four types given to a name
// that names no enumeration read before it ("typedef uint8_t DigitalInputs;") or to a type that is none ("typedef
// unsigned char DigitalInputs;", a structure or a union), a use of a macro with arguments that
// names one of the four types, a port declared twice, more inputs or outputs than a block's side holds, and no port
// enumeration at all. Parsing happens once, in the
// constructor; a source read without ports is also reported on standard error.
class CParser {
public:
    explicit CParser(const std::string& source, const IncludeReader& includes = {});

    // The lists are large for a large source: callers copy only what they keep.
    const std::vector<Port>& getInputs() const { return inputs; }
    const std::vector<Port>& getOutputs() const { return outputs; }
    const std::vector<Port>& getPorts() const { return ports; }
    // Why the ports cannot be read ("Line 4: cannot evaluate #if: division by zero"), one sentence each for the
    // block's message; empty when they were.
    const std::vector<std::string>& getProblems() const { return problems; }

    // The most pins a block's side holds on the board: pins stand 10 units apart, and the board spans 200,000 units
    // at the least. A source that declares more is refused as soon as it is seen, so that its ports are never all
    // built: a block source near its size bound may declare millions.
    static constexpr std::size_t kMaxPortsPerSide = 20000;
    // The problem of a source without a port enumeration: short enough for the block to show it whole.
    static constexpr const char* kNoPortEnumeration = "No port enumeration is found";

private:
    void parse(const std::string& source, const IncludeReader& includes);

    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<std::string> problems;
};

} // namespace ostrel
