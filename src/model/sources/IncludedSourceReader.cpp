#include "model/sources/IncludedSourceReader.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "core/files/ReadableFile.h"
#include "model/sources/BlockSourceReader.h"

namespace ostrel {

namespace {

// Never shown: a reading whose allowance ended is made again without it.
constexpr const char* kBeyondAllowance = "it holds more than this reading may take";

// The included file at `path`, found a regular file of at most kMaxIncludedFileBytes, read when it fits the
// allowance. Whatever keeps it from being read whole within the allowance ends the allowance, so that the reading
// made without it says what.
IncludedFile readWithin(const std::string& path, IncludedFile file, ReadingAllowance& allowance) {
    ReadableFile opened(path);
    std::string text;
    if (opened.isOpen() &&
        allowance.has(std::max(ReadingAllowance::kLeastIncludeBytes, static_cast<std::size_t>(opened.size()))) &&
        opened.readAll(text, std::min(allowance.bytesLeft(), kMaxIncludedFileBytes))) {
        file.text = std::move(text);
        return file;
    }
    allowance.end();
    file.problem = kBeyondAllowance;
    return file;
}

// The included file at `path`, or why it is not read.
IncludedFile readIncluded(const std::string& path, const std::string& projectFolder, ReadingAllowance* allowance) {
    IncludedFile file;
    file.path = path_text::resolvedPath(path);
    // Looked at before it is opened, so that a pipe or a device is never touched; and first, since a path whose status
    // cannot be read (a link that leads round in a loop, a name too long) cannot be placed in the project either.
    std::optional<disk_entries::FileStamp> stamp;
    const EntryResult looked = disk_entries::getFileStamp(path, stamp);
    if (!looked.ok()) {
        file.problem = "its status cannot be read: " + looked.reason();
    } else if (!path_text::liesInside(path, projectFolder)) {
        file.problem = "it lies outside the project folder";
    } else if (!stamp) {
        file.problem = "there is no such file beside the source";
    } else if (!stamp->regular) {
        file.problem = "it is not a plain file";
    } else if (static_cast<std::size_t>(stamp->size) > kMaxIncludedFileBytes) {
        file.problem = "it is larger than " + std::to_string(kMaxIncludedFileBytes >> 20) + " MB";
    }
    if (!file.problem.empty()) {
        return file;
    }
    if (allowance != nullptr) {
        return readWithin(path, std::move(file), *allowance);
    }
    try {
        std::string text = readBlockSource(path);
        if (text.size() > kMaxIncludedFileBytes) {
            file.problem = "it is larger than " + std::to_string(kMaxIncludedFileBytes >> 20) + " MB";
        } else {
            file.text = std::move(text);
        }
    } catch (const std::exception&) {
        file.problem = "it cannot be read";
    }
    return file;
}

} // namespace

IncludeReader includesBeside(const std::string& sourcePath, const std::string& projectFolder,
                             std::function<void(const std::string& path)> looked,
                             std::shared_ptr<ReadingAllowance> allowance) {
    IncludeFind find = [sourcePath, projectFolder, looked, allowance](std::string_view name,
                                                                      std::string_view includingPath) {
        if (name.empty()) {
            IncludedFile nothing;
            nothing.problem = "it names no file";
            return nothing;
        }
        const std::string including = includingPath.empty() ? sourcePath : std::string(includingPath);
        const std::string path = path_text::joinPaths({path_text::getParentPath(including), std::string(name)});
        if (looked) {
            looked(path);
        }
        return readIncluded(path, projectFolder, allowance.get());
    };
    return IncludeReader(std::move(find), std::move(allowance));
}

} // namespace ostrel
