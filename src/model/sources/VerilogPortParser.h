#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/sources/Port.h"

namespace ostrel {

// Reads the header of the first Verilog module in a source: its name, its header parameters (for widths) and its
// ANSI-style ports, after comments have become blanks in one pass that tells string literals apart (see
// blankComments). Keywords are whole words. Verilog's own keywords (wire, reg, tri, integer, ...) are never port
// names; the words that only SystemVerilog reserves (logic, bit, byte, int, ...) may be names in Verilog-2001, so one
// of them is the port's name when a comma, a closing parenthesis or the end of its piece follows it, and a type
// otherwise ("input bit" declares bit, "input bit a" declares a of type bit). Parsing
// happens once, in the constructor; malformed text never throws and whatever could be read is kept. It is reported
// through the log at WARNING, once per source: "Module not found in the provided code.", or one entry listing the
// first 20 port pieces that matched no declaration, one "Unmatched declaration: " line each (a piece cut after 200
// bytes), followed by how many more were left out.
class VerilogParser {
public:
    explicit VerilogParser(const std::string& source);

    std::string getModuleName() const { return moduleName; }
    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getInouts() const { return inouts; }
    std::vector<Port> getPorts() const { return ports; }

    // Width in bits of a range text such as "[7:0]" (brackets included), with the header's parameters substituted.
    int64_t evaluateRange(const std::string& range) const;

private:
    void parse(const std::string& source);
    void readParameters(std::string_view text);
    // False when the piece is no declaration.
    bool readDeclaration(std::string_view piece);
    void addPort(Port port);
    int32_t evaluateBound(std::string_view text) const;
    bool substituteParameters(std::string& text) const;

    std::string moduleName;
    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<Port> inouts;
    std::unordered_map<std::string, int32_t> parameters;

    // The parameters in substitution order (longest name first, so that W never rewrites the W inside WIDTH), and
    // each name's place in that order.
    std::vector<std::pair<std::string, std::string>> substitutionOrder;
    std::unordered_map<std::string_view, std::size_t> substitutionIndex;
    std::size_t longestName = 0;
};

} // namespace ostrel
