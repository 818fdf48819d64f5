#pragma once

#include <string>

// Where the studio is and keeps its settings.
namespace ostrel::studio_places {

// The folder holding the running executable; raises std::runtime_error "Failed to get executable path".
std::string getExePath();
// The per-user configuration folder of the application, created when missing; the executable's folder when the
// environment names none or the folder cannot be created.
std::string getConfigPath(const std::string& applicationName);

} // namespace ostrel::studio_places
