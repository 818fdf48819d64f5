#pragma once

#include <functional>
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
    // Takes the entries the cache lets go of. An object dropped while one of its own functions runs (a tab whose
    // handler closed it) must outlive that function; a releaser can hold it until then.
    using Releaser = std::function<void(std::shared_ptr<T>)>;

    virtual ~ResourceCache() = default;

    // Every entry dropped or replaced from now on goes to the releaser; without one (the default) it is let go at
    // once. The cache's own destruction lets its entries go directly.
    void setReleaser(Releaser newReleaser) { releaser = std::move(newReleaser); }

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
        std::shared_ptr<T>& entry = entries[pathToHash(segments)];
        std::shared_ptr<T> replaced = std::exchange(entry, std::move(object));
        if (replaced != entry) {
            release(std::move(replaced));
        }
    }

    // Drops the path's own entry and every entry below it.
    void removeByPrefix(const std::vector<std::string>& segments) { removeByKeyPrefix(pathToHash(segments)); }

    // Drops every entry whose key starts with `prefix` (at position 0; an occurrence further inside does not count).
    void removeByKeyPrefix(const std::string& prefix) {
        // Let go only once the map is consistent: a destructor that runs may look at the cache.
        std::vector<std::shared_ptr<T>> removed;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->first.compare(0, prefix.size(), prefix) == 0) {
                removed.push_back(std::move(it->second));
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        for (std::shared_ptr<T>& object : removed) {
            release(std::move(object));
        }
    }

    std::unordered_map<std::string, std::shared_ptr<T>> entries;

private:
    void release(std::shared_ptr<T> object) {
        if (object && releaser) {
            releaser(std::move(object));
        }
    }

    Releaser releaser;
};
