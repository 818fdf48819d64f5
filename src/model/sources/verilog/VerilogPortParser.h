#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/sources/Port.h"
#include "model/sources/verilog/VerilogExpression.h"
#include "model/sources/verilog/VerilogPreprocessor.h"

namespace ostrel {

namespace verilog {
class FileScope;
}

class VerilogDiagnostics;

// Why the width of one port was not read.
struct PortWarning {
    std::string port;
    std::string text;

    bool operator==(const PortWarning&) const = default;
};

// Reads the header of the first Verilog module in a source: its name, its header parameters (for widths) and its
// ANSI-style ports. Comments become blanks in one pass that tells string literals apart (see blankComments), the
// contents of string literals become blanks, and the file's compiler directives are carried out (see
// verilog::preprocess): a module in a branch of `ifdef that is off, or in a string, is not read, a macro of the file
// stands for its text, and an included file, read through `includes`, for its text. Attributes "(* ... *)" are read as
// nothing, as the language reads them.
// The first module of the source's own text is the one read (see verilog::findModuleHeader): the modules of the files
// it includes are those it uses, and only a source without a module of its own is read as the first of theirs. When
// that module's header cannot be read, no later module is read in its place: a problem says why. Each port
// declaration is read as the language reads it: a direction, net type keywords, a data type (keywords, packed
// dimensions "[3:0][7:0]", packed structures and enumerations, or a type the file defines by typedef), the name (an
// escaped one without its backslash), and an initial value "= ..." that is passed over. A declaration without a
// direction of its own takes the one before it: "input [7:0] a, b" declares two 8-bit inputs, and "input [7:0] a,
// [3:0] b" a 4-bit input b. Verilog's own keywords (wire, reg, tri, integer, ...) are never port names; the words that
// only SystemVerilog reserves (logic, bit, byte, int, ...) may be names in Verilog-2001, so one of them is the port's
// name when nothing follows it in its declaration, and a type otherwise.
// A width is evaluated as Verilog evaluates constant expressions (see verilog::evaluate), with the header's
// parameters and the constants the file declares in front of the module, in packages or not (see verilog::FileScope).
// Nothing is guessed: a port whose width cannot be told (a range that cannot be evaluated, a type the file does not
// define, an array, text after its name that is not read) has width 0 and a warning names the port and why; what keeps
// the ports themselves from being told is a problem: a header that is not read, a port list declared in the module's
// body, a declaration without a port's name, a port declared twice, conditionals that do not match, and an included
// file that cannot be read where the header may depend on it (it may hold the module, text of the header, a macro the
// header uses or tests, or a type, constant or package the header names and the file does not declare). Parsing
// happens once, in the constructor; malformed text never throws and whatever could be read is kept.
// The log gets at WARNING, once per source: "Module not found in the provided code." or the problems, and one entry
// listing the first 20 port pieces that matched no declaration, one "Unmatched declaration: " line each (a piece cut
// after 200 bytes), followed by how many more were left out.
class VerilogParser {
public:
    explicit VerilogParser(const std::string& source, const verilog::IncludeReader& includes = {});

    std::string getModuleName() const { return moduleName; }
    std::vector<Port> getInputs() const { return inputs; }
    std::vector<Port> getOutputs() const { return outputs; }
    std::vector<Port> getInouts() const { return inouts; }
    std::vector<Port> getPorts() const { return ports; }
    // One warning for each port whose width was not read, in declaration order, for the first kMaxWarnings of them.
    std::vector<PortWarning> getWarnings() const { return warnings; }
    // What keeps the module's ports from being told, one sentence each for the block's message; empty when the
    // header was read.
    std::vector<std::string> getProblems() const { return problems; }

    // How many warnings are listed: a message needs the first, and a header of many ports of an unknown type must
    // be read as fast as one of known types.
    static constexpr std::size_t kMaxWarnings = 20;

private:
    struct PortReading {
        bool declaredInBody = false;  // the list only names ports that the module's body declares
        bool undeclaredNames = false; // a width depends on a name the file does not declare
    };

    void parse(const std::string& source, const verilog::IncludeReader& includes);
    // Reads the ANSI port declarations of the port list, with the file's types and constants and the module's
    // parameters: no ports when the list only names them.
    PortReading readPorts(std::string_view text, const verilog::FileScope& types, const verilog::ConstantScope& scope,
                          VerilogDiagnostics& diagnostics);
    void addPort(Port port);

    std::string moduleName;
    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<Port> inouts;
    std::vector<PortWarning> warnings;
    std::vector<std::string> problems;
};

} // namespace ostrel
