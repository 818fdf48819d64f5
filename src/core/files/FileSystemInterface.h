#pragma once

#include "core/files/DiskEntries.h"
#include "core/files/FileTimePoint.h"
#include "core/files/FileWriting.h"
#include "core/files/PathText.h"
#include "core/files/StudioPlaces.h"

// The jobs of the file layer in one, for the callers that are still handed it; new code takes the job it uses, each a
// class of its own where each operation is described:
// - PathText: paths as text, and their canonical forms;
// - DiskEntries: what is at a path, and the folders and entries themselves;
// - FileWriting: the one door every file is written through, answering with a WriteResult;
// - StudioPlaces: the executable's and the settings' folders.
// The reads are FileReading's, answering with a ReadResult. None keeps any state: any thread may call anything, and
// code without a shared instance may make a temporary one.
class FileSystemInterface : public PathText, public DiskEntries, public FileWriting, public StudioPlaces {
public:
    using TimePoint = FileTimePoint;

    FileSystemInterface() = default;
    virtual ~FileSystemInterface() = default;
};
