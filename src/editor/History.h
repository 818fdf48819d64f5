#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

// The undo history of one editor: up to maxDepth snapshots of the document, oldest first, and the index of the one
// that matches the live document. A snapshot is either the history's own copy of a document's Document part, or a
// document shared with its owner, who must hand the history a copy (replaceShared) before changing it. A push after
// undo drops the entries that redo would have reached.
template <typename Document> class History {
public:
    History() = default;
    virtual ~History() = default;
    // A copy shares the entries, which are never changed in place.
    History(const History&) = default;
    History& operator=(const History&) = default;
    History(History&&) noexcept = default;
    History& operator=(History&&) noexcept = default;

    // Appends a copy of the document's Document part and makes it current.
    void push(const Document& document) { push(std::make_shared<const Document>(document)); }

    // Appends the document without copying it and makes it current; see replaceShared.
    void push(std::shared_ptr<const Document> snapshot) {
        if (current + 1 < size()) {
            entries.erase(entries.begin() + (current + 1), entries.end());
        }
        entries.push_back(std::move(snapshot));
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
    const Document* getCurrent() const { return getCurrentSnapshot().get(); }

    // The same entry, shared; null on an empty history.
    std::shared_ptr<const Document> getCurrentSnapshot() const {
        if (current < 0 || current >= size()) {
            return nullptr;
        }
        return entries[static_cast<std::size_t>(current)];
    }

    // Whether an entry is that very document.
    bool isShared(const Document* document) const {
        for (const auto& entry : entries) {
            if (entry.get() == document) {
                return true;
            }
        }
        return false;
    }

    // Puts the snapshot in place of every entry that is that very document; the owner changes it afterwards.
    void replaceShared(const Document* document, const std::shared_ptr<const Document>& snapshot) {
        for (auto& entry : entries) {
            if (entry.get() == document) {
                entry = snapshot;
            }
        }
    }

    std::int32_t getCurrentIndex() const { return current; }
    std::size_t entryCount() const { return entries.size(); }
    std::int32_t getMaxDepth() const { return maxDepth; }

private:
    std::int32_t size() const { return static_cast<std::int32_t>(entries.size()); }

    std::deque<std::shared_ptr<const Document>> entries;
    std::int32_t maxDepth = 20;
    std::int32_t current = -1;
};
