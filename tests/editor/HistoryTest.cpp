/*
 * Exercises the editor's undo history with whole Design documents as entries. The tests on
 * movement push snapshots numbered from 1, then read the number of the current entry to see where
 * undo, redo or a further push has led. Together they fix the rules of the history: at most twenty
 * entries, no movement past either end, a redo branch that the next push discards, and entries
 * that stay as they were when the document changes later.
 */
#include "editor/History.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/resources/Circuit.h"
#include "model/resources/Design.h"

namespace {

// A document told apart from its siblings by the one item it holds.
Design snapshot(int number) {
    Design design;
    design.path = ResourcePath({"projects", "P", "circuit", "sheet"}, "/root", "yml");
    DesignItem item;
    item.attributes["Name"] = "R" + std::to_string(number);
    // The number travels in x, from where numberOf reads it back.
    item.x = number;
    design.items.emplace(item.attributes["Name"], item);
    return design;
}

// Which snapshot the entry is, or -1 when there is none.
int numberOf(const Design* entry) {
    // An entry that does not hold exactly one item also gives -1. Snapshot numbers start at 1, so
    // neither failure can pass for a real entry.
    if (entry == nullptr || entry->items.size() != 1) {
        return -1;
    }
    return static_cast<int>(entry->items.begin()->second.x);
}

TEST(HistoryTest, EmptyHistoryHasNoCurrentEntryAndDoesNotMove) {
    History<Design> history;
    EXPECT_EQ(history.getCurrent(), nullptr);
    // Index -1 marks the empty state, and a refused undo or redo has to leave it there.
    EXPECT_EQ(history.getCurrentIndex(), -1);
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.getCurrentIndex(), -1);
}

TEST(HistoryTest, KeepsTheNewestTwentyEntriesWithTheNewestCurrent) {
    struct Case {
        int pushes;
        std::size_t entries;
        int oldest; // the snapshot that undo reaches at the end
    };
    // Past the limit the history loses entries at the old end: 21 pushes cost snapshot 1, and
    // after 45 pushes the last twenty remain, 26 to 45.
    for (const Case& c : std::vector<Case>{{1, 1, 1}, {2, 2, 1}, {19, 19, 1}, {20, 20, 1}, {21, 20, 2}, {45, 20, 26}}) {
        SCOPED_TRACE(c.pushes);
        History<Design> history;
        for (int n = 1; n <= c.pushes; ++n) {
            history.push(snapshot(n));
            ASSERT_EQ(numberOf(history.getCurrent()), n);
        }
        EXPECT_EQ(history.entryCount(), c.entries);
        EXPECT_EQ(history.getCurrentIndex(), static_cast<int>(c.entries) - 1);
        EXPECT_FALSE(history.redo());
        int steps = 0;
        // The last undo that succeeds lands on index 0, so twenty entries allow nineteen steps.
        while (history.undo()) {
            ++steps;
        }
        EXPECT_EQ(steps, static_cast<int>(c.entries) - 1);
        EXPECT_EQ(history.getCurrentIndex(), 0);
        EXPECT_EQ(numberOf(history.getCurrent()), c.oldest);
    }
}

TEST(HistoryTest, UndoAndRedoWalkTheEntriesAndStopAtTheEnds) {
    History<Design> history;
    for (int n = 1; n <= 4; ++n) {
        history.push(snapshot(n));
    }
    struct Step {
        bool undo;
        bool moved;
        int current;
    };
    // The fourth undo and the fourth redo are refused. Turning round straight after a refusal
    // shows that it left the index alone: had the refused undo moved it, the next redo would not
    // reach 2.
    const std::vector<Step> walk = {{true, true, 3},  {true, true, 2},  {true, true, 1},  {true, false, 1},
                                    {false, true, 2}, {false, true, 3}, {false, true, 4}, {false, false, 4},
                                    {true, true, 3},  {false, true, 4}};
    for (std::size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walk[i].undo ? history.undo() : history.redo(), walk[i].moved);
        EXPECT_EQ(numberOf(history.getCurrent()), walk[i].current);
    }
}

TEST(HistoryTest, APushAfterUndoDropsTheRedoBranch) {
    History<Design> history;
    for (int n = 1; n <= 5; ++n) {
        history.push(snapshot(n));
    }
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    ASSERT_EQ(numberOf(history.getCurrent()), 3);

    history.push(snapshot(9));

    // Snapshot 3 was current at index 2, so 4 and 5 are dropped and 9 lands at index 3, leaving 1,
    // 2, 3, 9.
    EXPECT_EQ(history.entryCount(), 4u);
    EXPECT_EQ(history.getCurrentIndex(), 3);
    EXPECT_EQ(numberOf(history.getCurrent()), 9);
    EXPECT_FALSE(history.redo());
    std::vector<int> back;
    while (history.undo()) {
        back.push_back(numberOf(history.getCurrent()));
    }
    EXPECT_EQ(back, (std::vector<int>{3, 2, 1}));
}

TEST(HistoryTest, APushAtTheLimitAfterUndoDropsTheRedoBranchBeforeTheOldest) {
    History<Design> history;
    for (int n = 1; n <= 20; ++n) {
        history.push(snapshot(n));
    }
    // One undo in a full history leaves index 18 current, with a single entry ahead of it.
    ASSERT_TRUE(history.undo());
    history.push(snapshot(30));
    // Entry 20 was the redo branch: dropping it made room, so snapshot 1 is still there.
    EXPECT_EQ(history.entryCount(), 20u);
    EXPECT_EQ(history.getCurrentIndex(), 19);
    while (history.undo()) {
    }
    EXPECT_EQ(numberOf(history.getCurrent()), 1);
}

TEST(HistoryTest, EntriesAreCopiesOfTheDocumentsDesignPart) {
    History<Design> history;
    Circuit live;
    live.path = ResourcePath({"projects", "P", "circuit", "main"}, "/root", "yml");
    live.is_main = true;
    DesignItem item;
    item.attributes["Name"] = "R1";
    live.items.emplace("R1", item);

    history.push(live);
    // An entry that shared its items or path with the live circuit would now be empty and end in
    // "renamed".
    live.items.clear();
    live.path.segments.back() = "renamed";

    const Design* entry = history.getCurrent();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->items.size(), 1u);
    EXPECT_EQ(entry->items.count("R1"), 1u);
    EXPECT_EQ(entry->path.segments, (std::vector<std::string>{"projects", "P", "circuit", "main"}));
    EXPECT_EQ(entry->path.root, "/root");
    EXPECT_EQ(entry->path.extension, "yml");
}

} // namespace
