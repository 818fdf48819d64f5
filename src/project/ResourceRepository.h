#pragma once

#include "core/files/FileWriting.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

// The byte store of document files. Knows no format, kind or project: the caller gives the full path.
class ResourceRepository {
public:
    ResourceRepository();
    virtual ~ResourceRepository();

    ResourceRepository(const ResourceRepository&) = delete;
    ResourceRepository& operator=(const ResourceRepository&) = delete;

    // The file opened for reading raw bytes, or null when it cannot be opened; `refusal`, when given, then says why.
    // Only a regular file is opened, and never waited on (see FileReading).
    virtual std::unique_ptr<std::istream> load(const std::string& path, std::string* refusal = nullptr) const;
    // The file's length in bytes; -1 when it cannot be opened.
    std::int64_t getSize(const std::string& path) const;
    // Makes the file's folder when missing, then replaces the file's whole content in one step (see
    // file_writing::writeFile): on failure the old file stays as it was and the answer says why, a folder that
    // could not be made among the reasons. A link at the file's name is neither written through nor replaced but
    // refused. `access` says who may read a file the write creates; `guard` what the write looks at last and tells
    // back (see file_writing::Guard).
    WriteResult save(const std::string& path, const std::vector<char>& bytes,
                     ostrel::file_writing::Access access = ostrel::file_writing::Access::Default,
                     const ostrel::file_writing::Guard& guard = {}) const;
    // Makes the file's folder when missing, then makes the file new with the bytes: whatever is already at its name,
    // a link above all, is neither written through nor replaced but refused. Other failures as for `save`.
    WriteResult create(const std::string& path, const std::vector<char>& bytes,
                       ostrel::file_writing::Access access = ostrel::file_writing::Access::Default) const;
    // The same for a copy of the file at sourcePath.
    WriteResult createCopy(const std::string& sourcePath, const std::string& path) const;

private:
    WriteResult makeFolderOf(const std::string& path) const;
};
