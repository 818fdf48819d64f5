#pragma once

#include <memory>
#include <span>
#include <string>

class CircuitItemFactory;
class MonitorItemFactory;
class Resource;
class ResourceParser;
class ResourceSerializer;

// The five resource kinds, one row each: whatever differs from one kind to the next is chosen here and read
// everywhere else, so that a kind is added or changed in one place. Each kind's name is also the name of its folder
// inside a project. Compared case-sensitively.
namespace resource_kind {
inline constexpr const char* CIRCUIT = "circuit";
inline constexpr const char* CONFIGURATION = "configuration";
inline constexpr const char* MONITOR = "monitor";
inline constexpr const char* LOGSETUP = "logsetup";
inline constexpr const char* LOG = "log";

// The item factories a reader of designs builds its items with.
struct ItemFactories {
    CircuitItemFactory& circuit;
    MonitorItemFactory& monitor;
};

struct Row {
    // The kind and the folder its files are in.
    const char* name;
    // Of its files, without the dot.
    const char* extension;
    // One resource of the kind, as the user names it in a sentence ("the log setup ...").
    const char* word;
    // The kind's tab named in a message that starts with it ("Log setups cannot be opened ...").
    const char* words;
    // The title of the kind's folder under a project in the explorer.
    const char* title;
    // The entry of the kind folder's menu that makes a new one.
    const char* newEntry;
    // Whether the resource's menu offers to duplicate it: a log, which only a recording makes, is not copied.
    bool duplicable;
    // How much of a background load reading the file stands for, the rest being what its tab makes of it. A log is
    // mapped in place and its tab then makes its levels of detail, which take several times as long as the read; a
    // text document is read whole and then parsed, which takes longer than the reading.
    double readShare;
    // Whether the document is of the class a file of the kind is read into, so that a writer is never handed a
    // document of another kind.
    bool (*holds)(const Resource& document);
    // A new reader of the kind's files.
    std::unique_ptr<ResourceParser> (*reader)(const ItemFactories& factories);
    // A new writer of the kind's files; null for a kind written only by a unit's recording (logs).
    std::unique_ptr<ResourceSerializer> (*writer)();
};

// Every kind, in the order a project folder is listed.
std::span<const Row> all();
// The row of a kind; null for a text that is no kind.
const Row* find(const std::string& name);

// File extension (without the dot) of a kind's files: "oslog" for logs, "yml" for every other kind.
std::string extensionOf(const std::string& kind);
// The name of a kind's file in its folder: the resource's name with the kind's extension.
std::string fileNameOf(const std::string& kind, const std::string& name);
// A resource of the kind as the user names it; the text itself for one that is no kind.
std::string wordOf(const std::string& kind);
} // namespace resource_kind
