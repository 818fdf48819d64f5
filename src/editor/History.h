#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The undo history of one editor: up to maxDepth snapshots of the document, oldest first, and the index of the one
// that matches the live document. Each entry is a copy of the document's own part (path and items), never shared
// with the live document. A push after undo drops the entries that redo would have reached.
template <typename Document> class History {
public:
    virtual ~History() = default;

    // Appends a copy of the document's Document part and makes it current.
    void push(const Document& document) {
        if (current + 1 < size()) {
            entries.erase(entries.begin() + (current + 1), entries.end());
        }
        entries.push_back(document);
        ++current;
        if (size() > maxDepth) {
            entries.pop_front();
            --current;
        }
    }

    // Steps back one entry; false (and no move) at the oldest entry or on an empty history.
    bool undo() {
        if (current < 1) {
            return false;
        }
        --current;
        return true;
    }

    // Steps forward one entry; false (and no move) at the newest entry.
    bool redo() {
        if (current >= size() - 1) {
            return false;
        }
        ++current;
        return true;
    }

    // The entry that matches the live document; null on an empty history.
    const Document* getCurrent() const {
        if (current < 0 || current >= size()) {
            return nullptr;
        }
        return &entries[static_cast<std::size_t>(current)];
    }

    std::int32_t getCurrentIndex() const { return current; }
    std::size_t entryCount() const { return entries.size(); }
    std::int32_t getMaxDepth() const { return maxDepth; }

private:
    std::int32_t size() const { return static_cast<std::int32_t>(entries.size()); }

    std::deque<Document> entries;
    std::int32_t maxDepth = 20;
    std::int32_t current = -1;
};
