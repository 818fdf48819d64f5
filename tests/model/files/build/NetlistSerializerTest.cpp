/*
 * Checks the YAML text written for a netlist, from two sides. Small netlists built by hand are
 * compared byte for byte with golden files or literals, which fixes order, indentation and the
 * form of empty parts. Where quoting and escaping matter, the text is instead loaded again with
 * yaml-cpp and the values are compared with those put in, so the exact layout may differ as long
 * as a reader gets the same data.
 */
#include <gtest/gtest.h>

#include <string>

#include <yaml-cpp/yaml.h>

#include "model/FileTestHelpers.h"
#include "model/Netlist.h"
#include "model/files/build/NetlistSerializer.h"

using ostrel_test::golden;
using ostrel_test::text;

namespace {

// Gives the braces in the tests a fixed order of number, type and owner. The owner repeats the
// name of the component that holds the pin, which the writer puts out again as owner_name.
NetlistComponentPin pin(int number, int type, const std::string& owner) {
    return NetlistComponentPin{number, type, owner};
}

} // namespace

TEST(NetlistSerializer, EmptyNetlistIsTheDefaultDocument) {
    NetlistSerializer writer;
    EXPECT_EQ(text(writer.serialize()), golden("netlist_empty.yml"));
    // A netlist passed in without content must give the same document as the call without an
    // argument.
    EXPECT_EQ(text(writer.serialize(Netlist{})), golden("netlist_empty.yml"));
}

TEST(NetlistSerializer, WritesGoldenResistor) {
    Netlist netlist;
    netlist.components.push_back({"Resistor", "R1", {pin(0, 0, "R1"), pin(1, 0, "R1")}, {{"Resistance", "1.0"}}});
    netlist.nets["VIN"] = {pin(0, 0, "R1")};
    netlist.nets["GND"] = {pin(1, 0, "R1")};
    EXPECT_EQ(text(NetlistSerializer().serialize(netlist)), golden("netlist_resistor.yml"));
}

TEST(NetlistSerializer, OrderingAndEmptyParts) {
    Netlist netlist;
    // Z is added before A and is also written first, so components keep the order they were added
    // in. Nets come out sorted by the bytes of their names: B10 before B2 because '1' is less than
    // '2', and a1 last because capitals precede small letters.
    netlist.components.push_back({"Ground", "Z", {}, {}});
    // Negative numbers must pass through as they are, and the component without attributes still
    // gets its key with {}.
    netlist.components.push_back({"Capacitor", "A", {pin(-1, -7, "A")}, {}});
    netlist.nets["a1"] = {};
    netlist.nets["B2"] = {pin(-1, -7, "A")};
    netlist.nets["B10"] = {};
    EXPECT_EQ(text(NetlistSerializer().serialize(netlist)), "components:\n"
                                                            "  Z:\n"
                                                            "    type: Ground\n"
                                                            "    pins:\n"
                                                            "      []\n"
                                                            "    attributes:\n"
                                                            "      {}\n"
                                                            "  A:\n"
                                                            "    type: Capacitor\n"
                                                            "    pins:\n"
                                                            "      - number: -1\n"
                                                            "        pin_type: -7\n"
                                                            "        owner_name: A\n"
                                                            "    attributes:\n"
                                                            "      {}\n"
                                                            "nets:\n"
                                                            "  B10:\n"
                                                            "    []\n"
                                                            "  B2:\n"
                                                            "    - number: -1\n"
                                                            "      pin_type: -7\n"
                                                            "      owner_name: A\n"
                                                            "  a1:\n"
                                                            "    []");
}

TEST(NetlistSerializer, SourceTextTravelsAsOneEscapedScalar) {
    // Holds line breaks, quotes and a colon-free comment, which must all stay within one
    // double-quoted line of the output.
    const std::string source = "module top(input a, output b);\n  assign b = a; // \"copy\"\nendmodule\n";
    Netlist netlist;
    netlist.components.push_back({"Block", "S1.B1", {}, {{"Content", source}, {"FileName", "top.v"}}});
    const std::string bytes = text(NetlistSerializer().serialize(netlist));
    // The expected text is escaped twice, once for C++ and once for YAML: \\n here is a backslash
    // and an n in the file.
    EXPECT_NE(
        bytes.find("Content: \"module top(input a, output b);\\n  assign b = a; // \\\"copy\\\"\\nendmodule\\n\""),
        std::string::npos)
        << bytes;
    const YAML::Node tree = YAML::Load(bytes);
    // The dot in S1.B1 is part of the key and does not split it into two levels.
    EXPECT_EQ(tree["components"]["S1.B1"]["attributes"]["Content"].as<std::string>(), source);
    EXPECT_EQ(tree["components"]["S1.B1"]["attributes"]["FileName"].as<std::string>(), "top.v");
}

// Quoted and escaped, a name of 600 quotes is 1,202 characters: more than the reader takes in a simple key. The build
// service must still read every component, attribute and net.
TEST(NetlistSerializer, NamesThatGrowPastTheSimpleKeyLimitAreReadBack) {
    const std::string name(600, '"');
    // Chosen to pass the limit by one: 511 backslashes double to 1,022 characters, and the k and
    // two quotes make 1,025, against the 1,024 that YAML allows a simple key.
    const std::string key = std::string(511, '\\') + "k";
    Netlist netlist;
    netlist.components.push_back({"Resistor", name, {pin(0, 0, name)}, {{key, "1.0"}, {"Resistance", "2.0"}}});
    netlist.nets[name] = {pin(0, 0, name)};
    netlist.nets["GND"] = {};
    const std::string bytes = text(NetlistSerializer().serialize(netlist));
    YAML::Node tree;
    // Loading must succeed before the lookups below make sense; a failure prints only the first
    // 300 bytes of the long text.
    ASSERT_NO_THROW(tree = YAML::Load(bytes)) << bytes.substr(0, 300);
    const YAML::Node attributes = tree["components"][name]["attributes"];
    EXPECT_EQ(attributes[key].as<std::string>(), "1.0");
    EXPECT_EQ(attributes["Resistance"].as<std::string>(), "2.0");
    EXPECT_EQ(tree["nets"][name][0]["owner_name"].as<std::string>(), name);
    // A net without pins must still be present as an empty list.
    EXPECT_EQ(tree["nets"]["GND"].size(), 0u);
}
