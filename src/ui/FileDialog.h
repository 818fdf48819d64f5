#pragma once

#include <string>
#include <utility>

// What a file or folder chooser returned. An empty path means that the user cancelled.
class FileDialog {
public:
    FileDialog() = default;
    explicit FileDialog(std::string chosen) : path(std::move(chosen)) {}
    FileDialog(const FileDialog&) = default;
    FileDialog& operator=(const FileDialog&) = default;
    virtual ~FileDialog() = default;

    bool cancelled() const { return path.empty(); }

    std::string path;
};
