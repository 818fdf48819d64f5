#pragma once

#include <string>

#include "ui/FileDialog.h"

// What the open-file chooser returned: the chosen file, or an empty path when the user cancelled.
class QtFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    ~QtFileDialog() override = default;

    // Runs the toolkit's modal chooser of one existing file (no parent, "All Files (*)") and returns its choice;
    // the caller owns the result.
    static QtFileDialog* choose(const std::string& caption, const std::string& folder);
};

// What the folder chooser returned: the chosen folder, or an empty path when the user cancelled.
class QtDirDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    ~QtDirDialog() override = default;

    // Runs the toolkit's modal chooser of one existing folder (no parent, folders only, symbolic links kept as
    // they are) and returns its choice; the caller owns the result.
    static QtDirDialog* choose(const std::string& caption, const std::string& folder);
};
