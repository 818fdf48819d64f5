/*
 * Does the disk side of making, copying, moving, removing and dating resource files. The jobs keep
 * no state between calls: the caller hands in the paths and the names already registered, and gets
 * back a refusal that is empty on success, or the segments finally used together with one. Making
 * and copying share the search for a free name, and those two and the move look at the target
 * before they touch it, so that a name already held is refused. No registry is changed here; that
 * is left to the caller.
 */
#include "project/ResourceFileJobs.h"

#include <memory>
#include <utility>

#include "core/FileTimePoint.h"
#include "core/PathSegmentName.h"
#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "model/files/ResourceSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceKinds.h"
#include "model/resources/ResourcePath.h"
#include "project/RefusalText.h"
#include "project/ResourceService.h"

namespace resource_file_jobs {

namespace {

// The name a refusal gives a resource path: its last segment, quoted.
std::string resourceNameOf(const std::vector<std::string>& segments) {
    return quotedName(segments.empty() ? std::string() : segments.back());
}

// Needs at least three segments: the project's name is read at index 1 and the kind at index 2,
// unchecked.
std::string kindFolderOf(const std::vector<std::string>& segments, const std::string& root) {
    return ostrel::path_text::joinPaths({root, segments[1], segments[2]});
}

// Why a new resource cannot be made whatever the disk holds; nothing when it can.
Refusal refusalBeforeTheDisk(const NewResource& wanted) {
    const std::vector<std::string>& segments = wanted.segments;
    const std::string& kind = segments[2];
    const std::string& name = segments[3];
    const std::string action = "Cannot create " + resourceNameOf(segments);
    // The first reason that applies is the one told, so a read-only project answers as such even
    // when the name is bad too.
    if (wanted.readOnly) {
        return {readOnlyRefusal(action, segments[1]), ostrel::WARNING};
    }
    if (!wanted.leftOut.empty()) {
        return {action + ": " + wanted.leftOut + ". Nothing was changed.", ostrel::WARNING};
    }
    if (!isValidPathSegmentName(name)) {
        // No level is given, so this takes the default of `Refusal`, ERROR, while the other
        // refusals here are logged as warnings.
        return {"Cannot create a " + kind + " named " + quotedName(name) + ": " + std::string(PATH_SEGMENT_NAME_RULE) +
                "."};
    }
    if (kind == resource_kind::LOG) {
        // A log file only comes from a unit's recording; an empty one would be a file that cannot be read.
        return {"No log was created: a log is recorded from a unit (with the scope, or a monitor's recording), and "
                "never starts empty. The logs of " +
                    quotedName(segments[1]) + " are as they were.",
                ostrel::WARNING};
    }
    return {};
}

} // namespace

// Needs four segments, the wanted name being the last of them. The wanted name itself is tried
// first, then numbers from 1 are put after it: with "Pump" and "Pump1" taken, the result is
// "Pump2". The number always follows the original name, so "Pump1" as the wanted name goes on to
// "Pump11".
std::string freeName(const std::vector<std::string>& segments, const std::string& root,
                     const std::set<std::string>& registered) {
    const std::string& base = segments[3];
    const std::string kindFolder = kindFolderOf(segments, root);
    const std::string extension = resource_kind::extensionOf(segments[2]);
    ostrel::log << ostrel::DEBUG << "Getting new name for: " << base << std::endl;
    // A name that is not a valid path segment is never joined into a path; it counts as taken only
    // when registered. `create` then refuses it by the name rule.
    const auto taken = [&](const std::string& name) {
        // Whatever holds a name on disk, a link to nowhere included, is left alone: a new file is never made over it.
        return registered.count(name) > 0 ||
               (isValidPathSegmentName(name) &&
                ostrel::disk_entries::entryExists(ostrel::path_text::joinPaths({kindFolder, name + "." + extension})));
    };
    std::string name = base;
    for (unsigned long i = 1; taken(name); ++i) {
        name = base + std::to_string(i);
    }
    ostrel::log << ostrel::DEBUG << "Got: " << name << std::endl;
    return name;
}

// `wanted` is taken by value because a free name is written into its segments, which the checks
// and the result then read; the caller's request stays as it was.
Made create(ResourceService& resources, NewResource wanted) {
    std::vector<std::string>& segments = wanted.segments;
    const std::string& kind = segments[2];
    const std::string extension = resource_kind::extensionOf(kind);
    if (wanted.takeFreeName) {
        segments[3] = freeName(segments, wanted.root, wanted.registered);
    }
    // Copied after the free name is chosen, so the caller learns the name that was tried even when
    // the creation is refused.
    Made made{segments, refusalBeforeTheDisk(wanted)};
    if (made.refusal.refused()) {
        return made;
    }
    const std::string url = ResourcePath(segments, wanted.root, extension).getUrl();
    bool taken = false;
    // A look that fails is not taken for a free name: `taken` would still be false, and the file
    // would be written without knowing what is there.
    if (const EntryResult looked = ostrel::disk_entries::pathExists(url, taken); !looked.ok()) {
        made.refusal = {"Cannot create " + url + ": " + looked.message()};
        return made;
    }
    if (taken) {
        made.refusal = {"Not creating " + url + ": a file of that name is already there."};
        return made;
    }
    const resource_kind::Row* row = resource_kind::find(kind);
    // Null when the kind has no row or its row has no writer; `failure` already holds the text for
    // that case.
    std::unique_ptr<ResourceSerializer> writer = row != nullptr && row->writer != nullptr ? row->writer() : nullptr;
    std::string failure = "the studio does not write " + kind + " files";
    // A project's first circuit is its main circuit: a Build makes it, whatever circuits come after it.
    Circuit first;
    // Judged by the registered names alone: a circuit made while none is registered is marked
    // main, the next one is not.
    first.is_main = kind == resource_kind::CIRCUIT && wanted.registered.empty();
    const auto written = [&] {
        return first.is_main ? resources.create(*writer, url, first, &failure)
                             : resources.create(*writer, url, &failure);
    };
    // The order matters: `written` dereferences the writer, so it may run only once the writer is
    // known to exist.
    if (!writer || !written()) {
        made.refusal = {"Could not write " + url + ": " + failure + "."};
    }
    return made;
}

// The copy stays in the same project and kind, and only the last segment changes. As the
// original's own name is normally registered or on disk, the search moves on to a numbered one:
// "Pump" is copied to "Pump1".
Made copy(ResourceService& resources, const Copy& original) {
    const std::string& kind = original.segments[2];
    const std::string extension = resource_kind::extensionOf(kind);
    const std::string name = freeName(original.segments, original.root, original.registered);
    Made made{original.segments, {}};
    made.segments[3] = name;
    const std::string refused = "Cannot duplicate " + resourceNameOf(original.segments) + ": ";
    const std::string source = ResourcePath(original.segments, original.root, extension).getUrl();
    const std::string target = ResourcePath(made.segments, original.root, extension).getUrl();
    bool taken = false;
    // Looked at again although the name was just found free: the search only answers yes or no,
    // while this look can also report why the disk could not be asked, and it notices a file that
    // appeared since. Copying is reached only when both answers are good.
    if (const EntryResult looked = ostrel::disk_entries::pathExists(target, taken); !looked.ok()) {
        made.refusal = {refused + looked.message()};
    } else if (taken) {
        made.refusal = {refused + target + " is already there, and it is left as it is."};
    } else if (std::string failure; !resources.duplicate(source, target, &failure)) {
        // Made new: a link planted at the copy's name is refused, not written through.
        made.refusal = {refused + source + " could not be copied to " + target + ": " + failure + "."};
    }
    return made;
}

// `failed` and `renaming` are sentence openings supplied by the caller; the reason is appended to
// them. The rename comes last, so every earlier return leaves the source where it was.
Refusal move(const Move& move) {
    bool taken = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(move.target, taken); !looked.ok()) {
        return {move.failed + looked.message()};
    }
    if (taken) {
        return {move.renaming + move.target + " is already there."};
    }
    if (const EntryResult moved = ostrel::disk_entries::renameFile(move.source, move.target); !moved.ok()) {
        return {move.renaming + "the file system refused to move " + move.source + " to " + move.target + ": " +
                moved.reason() + "."};
    }
    return {};
}

// False means either that nothing is there or that the look failed; only the log tells the two
// apart.
bool present(const std::string& file) {
    bool exists = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(file, exists); !looked.ok()) {
        ostrel::log << ostrel::ERROR << "Cannot open " << file << ": " << looked.message() << std::endl;
        return false;
    }
    return exists;
}

// `name` serves the message only; what is deleted depends on `file` alone.
Refusal remove(const std::string& file, const std::string& name) {
    // A file already gone leaves only the row to remove.
    if (const EntryResult removed = ostrel::disk_entries::deleteRecursively(file); removed.failed()) {
        // The file is still there and would come back at the next start: the row, the registry and the tabs stay.
        return {"Cannot remove " + quotedName(name) + ": " + file + " could not be deleted: " + removed.reason() +
                ". It stays in the project."};
    }
    return {};
}

// The raw tick count of the file clock, fit for comparing with other results of this function
// rather than for showing as a date. Zero stands for both a missing file and a failed look.
std::int64_t modifiedTime(const std::string& file) {
    bool exists = false;
    FileTimePoint modified;
    // The time is asked for only when the file exists, so a missing file passes this test and is
    // logged below at DEBUG instead of as an error.
    if (!ostrel::disk_entries::pathExists(file, exists).ok() ||
        (exists && !ostrel::disk_entries::getFileModificationTime(file, modified).ok())) {
        ostrel::log << ostrel::ERROR << "Error getting modification time for: " << file << std::endl;
        return 0;
    }
    if (!exists) {
        ostrel::log << ostrel::DEBUG << "Resource or project not found: " << file << std::endl;
        return 0;
    }
    return modified.time_since_epoch().count();
}

} // namespace resource_file_jobs
