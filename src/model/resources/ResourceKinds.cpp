/*
 * Keeps one constant table of resource kinds and answers lookups from it. A row carries texts and
 * function pointers that test a document's class and make its reader and writer, so a caller finds
 * a row and calls through it instead of branching on the kind. The text helpers go through the
 * same search and fall back to a default for a text that is no kind.
 */
#include "model/resources/ResourceKinds.h"

#include <array>

#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"
#include "model/files/log/StudioLogParser.h"
#include "model/files/signalmaps/StudioConfigurationParser.h"
#include "model/files/signalmaps/StudioConfigurationSerializer.h"
#include "model/files/signalmaps/StudioLogSetupParser.h"
#include "model/files/signalmaps/StudioLogSetupSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/Configuration.h"
#include "model/resources/Log.h"
#include "model/resources/LogSetup.h"
#include "model/resources/Monitor.h"

namespace resource_kind {
namespace {

// The pointer form of the cast gives null on a mismatch rather than throwing. A class derived from
// Document passes too.
template <typename Document> bool holds(const Resource& document) {
    return dynamic_cast<const Document*>(&document) != nullptr;
}

// Ignores the factories; the parameter is there only to match the signature of Row::reader.
template <typename Reader> std::unique_ptr<ResourceParser> plainReader(const ItemFactories&) {
    return std::make_unique<Reader>();
}

template <typename Writer> std::unique_ptr<ResourceSerializer> writer() {
    return std::make_unique<Writer>();
}

// Fields are filled by position, so a change to the order of Row's members must be made in each
// row as well. The lambdas capture nothing, as only then do they convert to plain function
// pointers.
constexpr std::array<Row, 5> ROWS = {{
    {CIRCUIT, "yml", "circuit", "Circuits", "Circuits", "New Circuit", true, 0.3, &holds<Circuit>,
     [](const ItemFactories& factories) -> std::unique_ptr<ResourceParser> {
         return std::make_unique<StudioCircuitParser>(&factories.circuit);
     },
     &writer<StudioCircuitSerializer>},
    {CONFIGURATION, "yml", "configuration", "Configurations", "Configurations", "New Configuration", true, 0.3,
     &holds<Configuration>, &plainReader<StudioConfigurationParser>, &writer<StudioConfigurationSerializer>},
    {MONITOR, "yml", "monitor", "Monitors", "Monitors", "New Monitor", true, 0.3, &holds<Monitor>,
     [](const ItemFactories& factories) -> std::unique_ptr<ResourceParser> {
         return std::make_unique<StudioMonitorParser>(&factories.monitor);
     },
     &writer<StudioMonitorSerializer>},
    {LOGSETUP, "yml", "log setup", "Log setups", "Log Setups", "New Log Setup", true, 0.3, &holds<LogSetup>,
     &plainReader<StudioLogSetupParser>, &writer<StudioLogSetupSerializer>},
    // Read in place from a mapping, so reading is a small share of the load: 10^8 values on three processors are
    // read in 0.07 s from the page cache and take 0.45 s to make levels of, and about as long as each other from the
    // disk. Written only by a unit's recording.
    {LOG, "oslog", "log", "Logs", "Logs", "New Log", false, 0.2, &holds<Log>, &plainReader<StudioLogParser>, nullptr},
}};

} // namespace

std::span<const Row> all() {
    return ROWS;
}

// The pointer leads into the constant table, so it stays valid and is not the caller's to free.
const Row* find(const std::string& name) {
    for (const Row& row : ROWS) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::string extensionOf(const std::string& kind) {
    const Row* row = find(kind);
    return row != nullptr ? row->extension : "yml";
}

// For the kind "log" and the name "run1" this gives "run1.oslog"; a dot already in the name is
// kept.
std::string fileNameOf(const std::string& kind, const std::string& name) {
    return name + "." + extensionOf(kind);
}

std::string wordOf(const std::string& kind) {
    const Row* row = find(kind);
    return row != nullptr ? row->word : kind;
}

} // namespace resource_kind
