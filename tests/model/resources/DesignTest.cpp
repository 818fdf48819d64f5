/*
 * Checks that copying a design also copies its items and path, so edits to one document don't
 * reach the other, and that a monitor passed around as a Resource pointer can be told from a
 * circuit by dynamic cast.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/resources/Circuit.h"
#include "model/resources/Monitor.h"

TEST(Design, CopiesOwnTheirItems) {
    Circuit original;
    original.path = ResourcePath({"projects", "demo", "circuit", "main"}, "/home/u", "yml");
    original.is_main = true;
    DesignItem item;
    item.attributes["Name"] = "R1";
    item.attributes["Value"] = "10";
    item.spec.typeName = "Resistor";
    original.items["R1"] = item;

    Circuit copy = original;
    // The edits touch an attribute map, a nested spec, a plain field and a path segment, since
    // storage shared at one level would show only there.
    copy.items["R1"].attributes["Value"] = "22";
    copy.items["R1"].spec.pads.push_back({});
    copy.items["R1"].x = 5.0;
    copy.path.segments[3] = "other";

    EXPECT_EQ(original.items["R1"].attributes["Value"], "10");
    EXPECT_TRUE(original.items["R1"].spec.pads.empty());
    EXPECT_EQ(original.items["R1"].x, 0.0);
    EXPECT_EQ(original.path.getName(), "main");
    EXPECT_TRUE(copy.is_main);
}

TEST(Design, DocumentsTravelAsResources) {
    std::shared_ptr<Resource> resource = std::make_shared<Monitor>();
    EXPECT_NE(std::dynamic_pointer_cast<Design>(resource), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Circuit>(resource), nullptr);
    EXPECT_FALSE(Circuit().is_main);
}
