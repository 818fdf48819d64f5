#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "project/Refusal.h"

class ResourceService;

// The disk's part of what the user does to a project's resource files: a new resource, a copy, a rename, a removal.
// Stateless jobs of free functions, run beside the window (on the project's looking thread) or where a caller off the
// window's thread asks: each is handed what it needs of the project's registry as a copy (see ProjectService) and
// writes with what the projects' files are read with, which its caller shares (see ProjectReading), never with the
// project service, so that a disk that answers only once the studio has gone finds nothing of it to touch.
namespace resource_file_jobs {

// A resource to make in a kind folder, as the registry knew the project when it was asked for.
struct NewResource {
    // "projects", P, kind, NAME: the name wanted, or the base of the free name to take (see `freeName`).
    std::vector<std::string> segments;
    // The folder that holds the project folder.
    std::string root;
    // Whether the first free name made from NAME is taken instead of NAME itself.
    bool takeFreeName = false;
    // The kind's registered names.
    std::set<std::string> registered;
    bool readOnly = false;
    // Why the kind was left out at the project's opening, in words for the user; empty when it was not.
    std::string leftOut;
};

// A registered resource's file to copy under the first free name made from its own.
struct Copy {
    // "projects", P, kind, NAME of the original.
    std::vector<std::string> segments;
    std::string root;
    std::set<std::string> registered;
};

// What became of a new resource or a copy: its path, under the name it took, or why nothing was made.
struct Made {
    std::vector<std::string> segments;
    Refusal refusal;
};

// The first of NAME, NAME1, NAME2, ... of the path ("projects", P, kind, NAME) that is not among the registered names
// and whose file name in the kind folder under `root` holds nothing on disk (a link to nowhere counts as taken).
std::string freeName(const std::vector<std::string>& segments, const std::string& root,
                     const std::set<std::string>& registered);

// Writes the kind's empty document under its name (the free one, when asked) with `resources` (a part of the shared
// reading, see ProjectReading), refusing a project opened read-only, a kind left out, a name that cannot be a file
// name, a log (logs only come from a unit), a file of that name already on disk, or a failed write: each refusal says
// which, in the words the project service uses. The first circuit of a kind with none registered is written marked as
// the project's main circuit.
Made create(ResourceService& resources, NewResource wanted);
// Copies the file made new (a link planted at the copy's name is refused, not written through); refused, in the
// words of a refused duplicate, when the copy's name holds something on disk already or the copy cannot be written.
Made copy(ResourceService& resources, const Copy& original);

// A renamed resource's file or project's folder to move. `renaming` starts the refusals of the move; `failed` starts
// the one for a target whose presence cannot be told.
struct Move {
    std::string source;
    std::string target;
    std::string renaming;
    std::string failed;
};
// Moves the file or folder, refusing when something is at the target already; each refusal says the system's reason
// where it gave one.
Refusal move(const Move& move);
// Whether the file is there; false, logged, when that cannot be told.
bool present(const std::string& file);
// Deletes a resource's file (one already gone leaves nothing to do); refused, saying why, when the system keeps it.
Refusal remove(const std::string& file, const std::string& name);

// The file's last modification in nanoseconds since the epoch; 0 when it is missing or cannot be looked at (logged).
std::int64_t modifiedTime(const std::string& file);

} // namespace resource_file_jobs
