#pragma once

#include <string>

// Block sources of a few hundred bytes whose macros double again and again: each macro stands for its predecessor
// twice, so that the last, used once, stands for 2^levels copies of the first's text. What the reader makes of them is
// far more than what it reads.
namespace doubling_macros {

// The definitions of C macros A0 ... A<levels>, A0 standing for `first`.
inline std::string cMacros(int levels, const std::string& first) {
    std::string text = "#define A0" + (first.empty() ? "" : " " + first) + "\n";
    for (int n = 1; n <= levels; ++n) {
        const std::string before = "A" + std::to_string(n - 1);
        text += "#define A" + std::to_string(n) + " " + before + " " + before + "\n";
    }
    return text;
}

// A C source of those macros whose last is used in a declaration in front of the port enumerations (three ports) and,
// when `tested`, evaluated by a condition around them too (for which `first` must be empty). With an empty `first`
// and 19 levels, each of the two reads about a million tokens, which a reading beside the window takes; with 20
// levels of "x", the declaration reads more than a reading takes, and the block is refused for it.
inline std::string cSource(int levels, const std::string& first, bool tested = false) {
    const std::string last = "A" + std::to_string(levels);
    const std::string ports =
        "int " + last + ";\ntypedef enum { SPEED, LOAD } AnalogInputs;\n" + "typedef enum { LED } DigitalOutputs;\n";
    return cMacros(levels, first) + (tested ? "#if " + last + " + 1\n" + ports + "#endif\n" : ports);
}

// A Verilog source of a module (two pins) whose body uses the last of the macros a, b, c, ..., a standing for nothing:
// each use costs the reader alike, while the text each writes is as short as it can be.
inline std::string verilogSource(int levels) {
    const auto name = [](int n) { return std::string(1, static_cast<char>('a' + n)); };
    std::string text = "`define a\n";
    for (int n = 1; n <= levels; ++n) {
        text += "`define " + name(n) + " `" + name(n - 1) + "`" + name(n - 1) + "\n";
    }
    return text +
           "module pi(input [31:0] error, output [31:0] command, input clk, input prop, input phy_clk, "
           "input phy_update, input [23:0] dt, input reset);\n`" +
           name(levels) + "\nendmodule\n";
}

} // namespace doubling_macros
