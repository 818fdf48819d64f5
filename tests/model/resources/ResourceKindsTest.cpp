// Every kind's row holds together: its writer's empty document reads back with its reader into a document of its own
// class and of no other kind's, so that a row wired to another kind's reader, writer or class is caught.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/ResourceParser.h"
#include "model/files/ResourceSerializer.h"
#include "model/resources/ResourceKinds.h"

namespace {

class ResourceKindsTest : public testing::Test {
protected:
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    resource_kind::ItemFactories factories{circuitFactory, monitorFactory};
};

} // namespace

TEST_F(ResourceKindsTest, EachWrittenKindReadsBackIntoItsOwnClassOnly) {
    std::set<std::string> names;
    for (const resource_kind::Row& row : resource_kind::all()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "a kind listed twice";
        EXPECT_EQ(resource_kind::find(row.name), &row);
        ASSERT_NE(row.reader(factories), nullptr);
        if (row.writer == nullptr) {
            continue;
        }
        const std::vector<char> empty = row.writer()->serialize();
        std::istringstream stream(std::string(empty.begin(), empty.end()));
        std::unique_ptr<Resource> document = row.reader(factories)->read(stream, empty.size()).take();
        ASSERT_NE(document, nullptr) << "the kind's reader refuses its writer's empty document";
        for (const resource_kind::Row& other : resource_kind::all()) {
            EXPECT_EQ(other.holds(*document), &other == &row) << "held by " << other.name;
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"circuit", "configuration", "monitor", "logsetup", "log"}));
    EXPECT_EQ(resource_kind::find("Log"), nullptr);
    EXPECT_EQ(resource_kind::find("error"), nullptr);
}
