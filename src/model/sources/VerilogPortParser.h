#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/sources/Port.h"
#include "model/sources/VerilogExpression.h"

namespace ostrel {

// Why the width of one port was not read.
struct PortWarning {
    std::string port;
    std::string text;

    bool operator==(const PortWarning&) const = default;
};

// Reads the header of the first Verilog module in a source: its name, its header parameters (for widths) and its
// ANSI-style ports. Comments become blanks in one pass that tells string literals apart (see blankComments), the
// contents of string literals become blanks, and the file's own compiler directives are carried out (see
// verilog::preprocess): a module in a branch of `ifdef that is off, or in a string, is not read, and a macro of the
// file stands for its text. Keywords are whole words. Verilog's own keywords (wire, reg, tri, integer, ...) are never
// port names; the words that only SystemVerilog reserves (logic, bit, byte, int, ...) may be names in Verilog-2001, so
// one of them is the port's name when a comma, a closing parenthesis or the end of its piece follows it, and a type
// otherwise ("input bit" declares bit, "input bit a" declares a of type bit).
// A range's width is evaluated as Verilog evaluates constant expressions (see verilog::evaluate), with the header's
// parameters. A width that cannot be evaluated is not guessed: the port's width is 0 and a warning names the port and
// why. Parsing happens once, in the constructor; malformed text never throws and whatever could be read is kept. What
// matched no declaration is reported through the log at WARNING, once per source: "Module not found in the provided
// code.", or one entry listing the first 20 port pieces that matched no declaration, one "Unmatched declaration: "
// line each (a piece cut after 200 bytes), followed by how many more were left out.
class VerilogParser {
public:
    explicit VerilogParser(const std::string& source);

    std::string getModuleName() const { return moduleName; }
    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getInouts() const { return inouts; }
    std::vector<Port> getPorts() const { return ports; }
    // One warning for each port whose width was not read, in declaration order.
    std::vector<PortWarning> getWarnings() const { return warnings; }

    // Width in bits of a range text such as "[7:0]" (brackets included), with the header's parameters; 0 when it
    // cannot be evaluated.
    int64_t evaluateRange(const std::string& range) const;

private:
    void parse(const std::string& source);
    // False when the piece is no declaration.
    bool readDeclaration(std::string_view piece);
    void addPort(Port port);

    std::string moduleName;
    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<Port> inouts;
    std::vector<PortWarning> warnings;
    // The header's parameters, and why macros of the file were left unexpanded.
    verilog::ConstantScope scope;
    // The widths of the ranges read so far, while the header is read.
    std::unordered_map<std::string, verilog::RangeWidth> rangeWidths;
};

} // namespace ostrel
