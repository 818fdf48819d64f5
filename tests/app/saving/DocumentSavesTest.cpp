// A document's saves handed beside the window while its disk stalls: written in the order asked, each over what the one
// before it left, another program's change kept, and the project's spec told at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "app/saving/HeldSavesFixture.h"
#include "model/resources/Circuit.h"
#include "support/LogCapture.h"

namespace {

using held_saves::HeldSavesTest;
using held_saves::Segments;

std::vector<bool> writtenOf(const std::vector<DocumentSaves::Answer>& answers) {
    std::vector<bool> written;
    for (const DocumentSaves::Answer& answer : answers) {
        written.push_back(answer.saved);
    }
    return written;
}

// Three edits saved while the disk stalls: nothing answers or is written until it answers, the document and its
// project's folder are named as waiting, the tab is told once the patience has run out; then each is written over what
// the one before it left (none is taken for another program's change), in order, and the file ends with the last.
TEST_F(HeldSavesTest, EditsSavedWhileTheDiskStallsAreWrittenInOrderOnceItAnswers) {
    std::unique_ptr<ResourceDTO> document = read();
    const FileLooks::Look readFrom = document->readFrom;
    std::vector<DocumentSaves::Answer> answers;
    std::vector<std::string> overdue;
    holdGate();
    for (const char* gain : {"2", "3", "4"}) {
        edit(*document, gain);
        DocumentSaves::Request request;
        request.segments = kRun;
        request.document = document->resource;
        request.readFrom = readFrom; // what the tab knows: the file as it read it
        request.answered = [&answers](const DocumentSaves::Answer& answer) { answers.push_back(answer); };
        request.overdue = [&overdue](const std::string& projectFolder) { overdue.push_back(projectFolder); };
        saves.save(std::move(request));
    }
    const int patience = static_cast<int>(BesideWindow<bool>::kPatience.count());
    assets.advance(patience - 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(overdue.empty()) << "told before the patience ran out";
    assets.advance(1);
    EXPECT_EQ(overdue, std::vector<std::string>(3, folder.string()));
    EXPECT_TRUE(saves.pendingFor(kRun));
    EXPECT_FALSE(saves.pendingFor({"projects", "demo", "configuration", "other"}));
    ASSERT_EQ(saves.waiting().size(), 1u);
    EXPECT_EQ(saves.waiting()[0].segments, kRun);
    EXPECT_EQ(saves.waiting()[0].projectFolder, folder.string());

    openGate();
    ASSERT_TRUE(settle());
    EXPECT_EQ(writtenOf(answers), (std::vector<bool>{true, true, true}));
    for (const DocumentSaves::Answer& answer : answers) {
        EXPECT_EQ(answer.refusal, "");
    }
    EXPECT_EQ(gainOnDisk(), "4");
    EXPECT_EQ(overdue.size(), 3u);
    // The file as the last save left it, which the next save of the document must find.
    EXPECT_TRUE(answers.back().writtenAs.stillHeld(FileLooks::lookAt(file.string())));

    // A save asked once they have answered starts from what the document holds of its file.
    edit(*document, "5");
    save(*document, answers);
    ASSERT_TRUE(settle());
    EXPECT_EQ(writtenOf(answers).back(), true);
    EXPECT_EQ(gainOnDisk(), "5");
}

// Another program writes the file while two saves wait: the first is refused at its look, telling why and that the
// file holds another program's change, the second is given up without a word, and the file keeps what the program
// wrote. A save asked after that, of what a tab shown anew read, is written.
TEST_F(HeldSavesTest, AnotherProgramsChangeWhileSavesWaitIsKeptAndTheLaterSavesAreGivenUp) {
    std::unique_ptr<ResourceDTO> document = read();
    std::vector<DocumentSaves::Answer> answers;
    holdGate();
    edit(*document, "2");
    save(*document, answers, document->readFrom);
    edit(*document, "3");
    save(*document, answers, document->readFrom);
    const std::string theirs = "signals:\n  gain: '9'\n  offset: '1'\n";
    ostrel_test::writeFile(file, theirs);
    {
        ostrel_test::LogCapture quiet;
        openGate();
        ASSERT_TRUE(settle());
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].saved);
    EXPECT_FALSE(answers[0].givenUp);
    EXPECT_EQ(answers[0].refusal, "Cannot save " + file.string() +
                                      ": another program changed the file after it was read here. Nothing was "
                                      "written, so its change is kept.");
    EXPECT_FALSE(answers[0].fileHeld);
    EXPECT_TRUE(answers[0].now.stamp.has_value());
    EXPECT_FALSE(answers[1].saved);
    EXPECT_TRUE(answers[1].givenUp);
    EXPECT_EQ(answers[1].refusal, "");
    EXPECT_EQ(ostrel_test::readFile(file), theirs);

    std::unique_ptr<ResourceDTO> again = read();
    edit(*again, "4");
    save(*again, answers, again->readFrom);
    ASSERT_TRUE(settle());
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[2].saved) << answers[2].refusal;
    EXPECT_EQ(gainOnDisk(), "4");
}

// The project's spec forgets the circuit's file as its write is handed over, while the disk still stalls, so that no
// spec read after that describes the file as it was; and again once the write has answered.
TEST_F(HeldSavesTest, TheProjectsSpecForgetsTheFileAsItsWriteIsHandedOver) {
    ostrel_test::writeFile(folder / "circuit" / "main.yml", "is_main: true\nwidgets:\n  []\n");
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    const Segments main{"projects", "demo", "circuit", "main"};
    std::unique_ptr<ResourceDTO> circuit = projectService.loadResource(main);
    ASSERT_TRUE(circuit && circuit->resource);
    ASSERT_NE(projectService.getProjectSpec({"projects", "demo"}), nullptr);
    const std::uint64_t before = projectService.specGeneration();
    holdGate();
    std::vector<bool> answered;
    DocumentSaves::Request request;
    request.segments = main;
    request.document = circuit->resource;
    request.answered = [&answered](const DocumentSaves::Answer& answer) { answered.push_back(answer.saved); };
    saves.save(std::move(request));
    const std::uint64_t handedOver = projectService.specGeneration();
    EXPECT_GT(handedOver, before) << "a spec read now would describe the file as it was";
    EXPECT_TRUE(answered.empty());
    openGate();
    ASSERT_TRUE(settle());
    EXPECT_EQ(answered, std::vector<bool>{true});
    EXPECT_GT(projectService.specGeneration(), handedOver);
}

// What is refused without a look at the disk is answered within the call, and nothing waits.
TEST_F(HeldSavesTest, ARefusalFoundWithoutTheDiskIsAnsweredAtOnce) {
    std::unique_ptr<ResourceDTO> document = read();
    holdGate();
    std::vector<DocumentSaves::Answer> answers;
    DocumentSaves::Request request;
    request.segments = {"projects", "demo", "configuration", "gone"};
    request.document = document->resource;
    request.answered = [&answers](const DocumentSaves::Answer& answer) { answers.push_back(answer); };
    {
        ostrel_test::LogCapture quiet;
        saves.save(std::move(request));
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].saved);
    EXPECT_EQ(answers[0].refusal, "Cannot save \"gone\": it is not a resource of an open project.");
    EXPECT_FALSE(saves.pending());
}

} // namespace
