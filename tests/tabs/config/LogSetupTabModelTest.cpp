/*
 * Checks a table that switches the recording of signals on and off, against a project on disk. The
 * fixture's open() loads l1 and builds the model over the same LogSetup object the test holds, so
 * it runs first. Switches go in by row index, which follows the byte order of the names, and the
 * outcome is compared in the rows, the document and the file.
 */
#include "tabs/config/LogSetupTabModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/LogSetup.h"
#include "tabs/SignalTablesFixture.h"

namespace {

using Entries = std::map<std::string, std::string>;

class LogSetupTabModelTest : public signal_tables::SignalTablesTest {
protected:
    void open(const std::string& logSetup) {
        ASSERT_NO_FATAL_FAILURE(openProject("signals: {}\n", logSetup));
        dto = load("logsetup", "l1");
        ASSERT_TRUE(dto && dto->resource);
        document = std::dynamic_pointer_cast<LogSetup>(dto->resource);
        ASSERT_NE(document, nullptr);
        tabController = controller();
        model = std::make_unique<LogSetupTabModel>(*tabController, document);
    }

    // The map sorts by name, so a comparison with it proves names and values but not row order;
    // the test of the names checks that separately.
    Entries shown() const {
        Entries rows;
        for (const LogSetupRow& row : model->rows()) {
            rows[row.name] = row.value;
        }
        return rows;
    }

    std::unique_ptr<ResourceDTO> dto;
    std::shared_ptr<LogSetup> document;
    std::unique_ptr<ResourceTabController> tabController;
    std::unique_ptr<LogSetupTabModel> model;
};

TEST_F(LogSetupTabModelTest, OneRowPerPublicSignalInByteOrderAndOpeningWritesNothing) {
    const std::string before = "signals:\n  a: \"1\"\n  gone: \"1\"\n";
    ASSERT_NO_FATAL_FAILURE(open(before));

    std::vector<std::string> names;
    for (const LogSetupRow& row : model->rows()) {
        names.push_back(row.name);
    }
    // Read-only signals are recorded too; private ones are not offered.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "cap", "enable", "meter"}));
    // A signal without an entry shows its default text as written, such as true or 47e-9, not a
    // number worked out from it.
    EXPECT_EQ(shown(),
              (Entries{{"B", "0.5"}, {"a", "1"}, {"ab", "7"}, {"cap", "47e-9"}, {"enable", "true"}, {"meter", "1"}}));
    EXPECT_EQ(text("logsetup", "l1"), before);
    EXPECT_EQ(document->signals, (Entries{{"a", "1"}, {"gone", "1"}}));
}

TEST_F(LogSetupTabModelTest, EachSwitchSavesTheWholeDocumentAsOneOrZero) {
    ASSERT_NO_FATAL_FAILURE(open("signals:\n  enable: \"true\"\n  gone: \"1\"\n  hidden: \"1\"\n"));
    // enable is row 4: on, but not yet recorded by the unit, which wants exactly "1".
    ASSERT_TRUE(model->setLogged(4, false));
    // Only enable changes, to 0, but the save writes every row: B goes out with its default text
    // 0.5, not turned into 0 or 1. The entries gone and hidden have no row and are kept.
    EXPECT_EQ(entries("logsetup", "l1"), (Entries{{"B", "0.5"},
                                                  {"a", "1"},
                                                  {"ab", "7"},
                                                  {"cap", "47e-9"},
                                                  {"enable", "0"},
                                                  {"gone", "1"},
                                                  {"hidden", "1"},
                                                  {"meter", "1"}}));
    ASSERT_TRUE(model->setLogged(4, true));
    // Row 0 is B, since upper case sorts before lower case; its default text 0.5 becomes 1.
    ASSERT_TRUE(model->setLogged(0, true));
    const Entries saved = entries("logsetup", "l1");
    EXPECT_EQ(saved.at("enable"), "1");
    EXPECT_EQ(saved.at("B"), "1");
    EXPECT_EQ(document->signals, saved);
    EXPECT_TRUE(core.accessories.messages.empty());
    // An index past the last row is refused with false, the same answer a failed save gives.
    EXPECT_FALSE(model->setLogged(99, true));
}

TEST_F(LogSetupTabModelTest, AFailedSaveIsToldAndUndone) {
    const std::string before = "signals:\n  a: \"0\"\n";
    ASSERT_NO_FATAL_FAILURE(open(before));
    blockWrites("logsetup");

    // Row 1 is a, after B. The save is answered before setLogged returns, so false already means
    // that row and document are back at 0.
    EXPECT_FALSE(model->setLogged(1, true));

    ASSERT_EQ(core.accessories.messages.size(), 1u);
    EXPECT_EQ(core.accessories.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(model->rows()[1].value, "0");
    EXPECT_EQ(document->signals, (Entries{{"a", "0"}}));
    EXPECT_EQ(ostrel_test::readFile(folder / "logsetup-aside" / "l1.yml"), before);
}

} // namespace
