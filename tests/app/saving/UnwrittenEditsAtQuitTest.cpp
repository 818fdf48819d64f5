// A close of the main window while edits wait for a disk that stalls: nothing is dropped without a word.
#include "app/saving/UnwrittenEditsAtQuit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/saving/HeldSavesFixture.h"
#include "support/LogCapture.h"
#include "support/ScriptedAccessoryBuilder.h"

namespace {

using held_saves::HeldSavesTest;

class UnwrittenEditsAtQuitTest : public HeldSavesTest {
protected:
    // An edit of the configuration saved while the disk stalls.
    void editWhileHeld() {
        document = read();
        holdGate();
        edit(*document, "2");
        save(*document, answers, document->readFrom);
        ASSERT_TRUE(saves.pending());
    }

    std::unique_ptr<ResourceDTO> document;
    std::vector<DocumentSaves::Answer> answers;
    ostrel_test::ScriptedAccessoryBuilder dialogs;
    int quits = 0;
    UnwrittenEditsAtQuit atQuit{saves, assets, dialogs, [this] { ++quits; }};
};

// With nothing waiting the close goes through; with a save that answers within the quiet wait, the studio ends once it
// is written, asking nothing.
TEST_F(UnwrittenEditsAtQuitTest, AQuitWithNothingWaitingOrOnlyASaveUnderWayAsksNothing) {
    EXPECT_TRUE(atQuit.closeAsked());
    ASSERT_NO_FATAL_FAILURE(editWhileHeld());
    EXPECT_FALSE(atQuit.closeAsked());
    assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs / 2);
    openGate();
    // The window's clock stands while the disk writes, however long that takes here: the save answers within the
    // quiet wait, as it would on a disk that answers at once.
    ASSERT_TRUE(writtenBesideTheWindow());
    assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs / 4);
    EXPECT_FALSE(saves.pending());
    EXPECT_EQ(quits, 1);
    assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(dialogs.choices.empty());
    EXPECT_EQ(gainOnDisk(), "2");
}

// A save that waits past the quiet wait: the user is asked, the document and its project's folder named, and each
// choice does what it says; a save refused while the studio waits to quit keeps it open, its refusal to be read.
TEST_F(UnwrittenEditsAtQuitTest, TheUserChoosesWhatBecomesOfEditsThatWait) {
    struct Case {
        const char* choice;
        bool otherProgramWrites;
        int quitsBeforeTheDiskAnswers;
        int quitsAfter;
    };
    for (const Case& c : std::vector<Case>{
             {UnwrittenEditsAtQuit::kQuitWithout, false, 1, 1},
             {UnwrittenEditsAtQuit::kWait, false, 0, 1},
             {UnwrittenEditsAtQuit::kWait, true, 0, 0},
             {UnwrittenEditsAtQuit::kKeepWorking, false, 0, 0},
         }) {
        SCOPED_TRACE(std::string(c.choice) + (c.otherProgramWrites ? ", another program writes" : ""));
        ostrel_test::writeFile(file, "signals:\n  gain: '1'\n");
        quits = 0;
        dialogs.choices.clear();
        ASSERT_NO_FATAL_FAILURE(editWhileHeld());
        EXPECT_FALSE(atQuit.closeAsked());
        assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs);
        ASSERT_EQ(dialogs.choices.size(), 1u) << "nothing asked";
        const ostrel_test::AskedChoice& asked = dialogs.choices[0];
        EXPECT_EQ(asked.title, UnwrittenEditsAtQuit::kTitle);
        EXPECT_NE(asked.text.find("The configuration \"run\" of the project \"demo\", in " + folder.string()),
                  std::string::npos)
            << asked.text;
        EXPECT_EQ(asked.labels,
                  (std::vector<std::string>{UnwrittenEditsAtQuit::kWait, UnwrittenEditsAtQuit::kQuitWithout,
                                            UnwrittenEditsAtQuit::kKeepWorking}));
        // A second close while the question is open asks nothing more.
        EXPECT_FALSE(atQuit.closeAsked());
        assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs);
        EXPECT_EQ(dialogs.choices.size(), 1u);

        ostrel_test::LogCapture log;
        std::size_t chosen = 0;
        while (asked.labels[chosen] != c.choice) {
            ++chosen;
        }
        asked.answer(chosen);
        EXPECT_EQ(quits, c.quitsBeforeTheDiskAnswers);
        if (std::string(c.choice) == UnwrittenEditsAtQuit::kQuitWithout) {
            EXPECT_TRUE(log.contains("Quitting without the last edits of the configuration \"run\" of the project "
                                     "\"demo\": the disk of " +
                                     folder.string() + " did not answer."));
        }
        if (c.otherProgramWrites) {
            ostrel_test::writeFile(file, "signals:\n  gain: '9'\n");
        }
        openGate();
        ASSERT_TRUE(settle());
        assets.advance(UnwrittenEditsAtQuit::kQuietWaitMs);
        EXPECT_EQ(quits, c.quitsAfter);
    }
}

} // namespace
