#pragma once

#include <string>

// Where a recording of a log setup goes: the project's "log" folder, the log name and ".oslog".
struct LogFileName {
    std::string path;
    std::string name;
};

// With overwrite on, the log setup's own name, existing file or not. With it off, the first of name, name1, name2,
// ... whose file does not exist yet (a name never takes two numbers), or whose file cannot be looked at.
LogFileName chooseLogFile(const std::string& projectFolder, const std::string& logSetupName, bool overwrite);
