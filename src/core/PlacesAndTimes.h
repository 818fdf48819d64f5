#pragma once

#include <string>

#include "core/FileTimePoint.h"

// Where the studio is and keeps its settings, and times as the user reads them.
class PlacesAndTimes {
public:
    // The folder holding the running executable; raises std::runtime_error "Failed to get executable path".
    std::string getExePath() const;
    // The per-user configuration folder of the application, created when missing; the executable's folder when the
    // environment names none or the folder cannot be created.
    std::string getConfigPath(const std::string& applicationName) const;
    // Local date as dd/mm/YYYY and local time as HH:MM:SS.
    std::string formatDate(FileTimePoint time) const;
    std::string formatTime(FileTimePoint time) const;
};
