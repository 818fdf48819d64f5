#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/sources/Port.h"

namespace ostrel {

// Reads the ports of a C block: every enumerator of a typedef enum named AnalogInputs, DigitalInputs,
// AnalogOutputs or DigitalOutputs is one port (analog 32 bits, digital 1 bit). Comments become blanks first, in one
// pass that tells string and character literals apart (see blankComments); then the contents of those literals, and
// the groups that "#if 0" leaves out (see blankExcludedConditionals), become blanks, so that an enumeration inside a
// string or a disabled group declares no port. Parsing happens once, in the constructor; a source without ports is
// reported on standard error.
class CParser {
public:
    explicit CParser(const std::string& source);

    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getPorts() const { return ports; }

private:
    void parse(const std::string& source);
    void addEnumeration(std::string_view body, std::string_view typeName);

    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
};

} // namespace ostrel
