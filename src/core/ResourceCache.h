#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A keyed store of shared objects. The key of a path is "/" followed by every segment, each closed by "/", so the
// key of a path is a prefix of the keys of every path below it and of no other path. No size limit, no expiry.
// Not synchronised: callers on more than one thread must guard it themselves.
template <typename T> class ResourceCache {
public:
    virtual ~ResourceCache() = default;

    static std::string pathToHash(const std::vector<std::string>& segments) {
        std::string key = "/";
        for (const std::string& segment : segments) {
            key += segment;
            key += '/';
        }
        return key;
    }

    // The stored object, or null when the path has no entry.
    std::shared_ptr<T> get(const std::vector<std::string>& segments) const {
        auto found = entries.find(pathToHash(segments));
        return found == entries.end() ? nullptr : found->second;
    }

    bool contains(const std::vector<std::string>& segments) const { return entries.count(pathToHash(segments)) > 0; }

    // Replaces whatever was stored under the path.
    void put(const std::vector<std::string>& segments, std::shared_ptr<T> object) {
        entries[pathToHash(segments)] = std::move(object);
    }

    // Drops the path's own entry and every entry below it.
    void removeByPrefix(const std::vector<std::string>& segments) { removeByKeyPrefix(pathToHash(segments)); }

    // Drops every entry whose key starts with `prefix` (at position 0; an occurrence further inside does not count).
    void removeByKeyPrefix(const std::string& prefix) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->first.compare(0, prefix.size(), prefix) == 0) {
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::unordered_map<std::string, std::shared_ptr<T>> entries;
};
