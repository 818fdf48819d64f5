#pragma once

#include <string>
#include <vector>

#include "core/files/FileLooks.h"
#include "project/ResourceService.h"

class ProjectReading;

// The part of a document's save that touches the disk, run beside the window's thread (a network disk may stall for
// minutes). What it writes was made on the window's thread from memory alone (see ProjectService::prepareSave) and is
// held here by value; what it writes with is the projects' reading, which a job beside the window shares (see
// ProjectReading): a write holds nothing of the service, which the studio may let go, as it may close the tab, while
// the write waits.
namespace document_write {

// Everything a save writes and checks, copied.
struct PreparedSave {
    // The resource ("projects", P, kind, NAME) and its file's complete path.
    std::vector<std::string> segments;
    std::string url;
    // The project's folder, whose disk the write waits for: named to the user while it does not answer.
    std::string projectFolder;
    ResourceService::Serialized serialized;
    // What the file must still hold when the write begins and just before its new content takes the file's name: the
    // file as the document was read from it, or as an earlier save of it left it. No path for a document the studio
    // made itself, which is written whatever the file holds.
    FileLooks::Look readFrom;
};

// What came of a write.
struct Outcome {
    bool saved = false;
    // The file as the write left it (see file_writing::Guard::writtenAs); no path unless saved.
    FileLooks::Look writtenAs;
    // Why nothing was written, for the user (logged as well); empty once saved.
    std::string refusal;
    // Once refused: whether the file still holds what `readFrom` saw, as a look after the refusal found it (`now`), and
    // that look's verdict on `readFrom` (`confirmed`, see FileLooks::Look::confirm). A file that no longer does was
    // changed or removed by another program, whose change the refusal kept.
    bool fileHeld = true;
    FileLooks::Look now;
    FileLooks::Look confirmed;
};

// Writes the save's bytes over its file in one step, unless a look at the file before the write, or the last one
// before the new content takes the file's name, finds it no longer holds what `readFrom` saw. The refusals name the
// file and say why in the words the project service uses for them; a link at the file's name is never written
// through. Written through the reading's byte store. Never raises.
Outcome write(ProjectReading& reading, const PreparedSave& save);

} // namespace document_write
