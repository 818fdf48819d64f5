#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

// The edits of one document whose saves have not answered yet, oldest first, each with what the document was before
// it. The saves of a document answer in the order they were asked: a written one settles the edits up to it; a refused
// one gives back the state before it, which is what its file still holds, and drops the edits made after it, whose
// saves are given up with it.
template <class State> class UnwrittenEdits {
public:
    // Records an edit about to be saved, with the document's state before it; the answer of its save names it so.
    std::uint64_t mark(State before) {
        marks.push_back({++last, std::move(before)});
        return last;
    }

    // What the document goes back to once the save of the edit has answered: none when it was written, or when the
    // edit was given up already with an earlier refused one.
    std::optional<State> answered(std::uint64_t edit, bool saved) {
        const auto found =
            std::find_if(marks.begin(), marks.end(), [edit](const Mark& mark) { return mark.edit == edit; });
        if (found == marks.end()) {
            return std::nullopt;
        }
        if (saved) {
            marks.erase(marks.begin(), found + 1);
            return std::nullopt;
        }
        std::optional<State> before(std::move(found->before));
        marks.erase(found, marks.end());
        return before;
    }

    bool empty() const { return marks.empty(); }

    // Each state kept, oldest first, to be changed in place (an owner that shares its document with a state hands it
    // a copy before it changes the document).
    template <class Change> void forEachState(Change change) {
        for (Mark& mark : marks) {
            change(mark.before);
        }
    }

private:
    struct Mark {
        std::uint64_t edit;
        State before;
    };

    std::deque<Mark> marks;
    std::uint64_t last = 0;
};
