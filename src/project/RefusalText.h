#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Logger.h"

// Pieces of the texts that tell the user why a name or a file was refused.

// Ends a sentence that refuses a name `isValidPathSegmentName` does not accept.
inline constexpr std::string_view PATH_SEGMENT_NAME_RULE =
    "a name must be one plain file or folder name: not empty, not \".\" or \"..\", valid UTF-8, and without \"/\", "
    "\"\\\" or control characters";

// The name in double quotes, with control characters (a NUL among them) written as \xNN, so that a message shows
// what was typed without carrying those characters to the screen.
std::string quotedName(std::string_view name);

// The name a refusal gives a resource path: its last segment, quoted.
std::string resourceNameOf(const std::vector<std::string>& segments);

// Logs the refusal at `level` and hands it to the caller through `refusal`, when given.
void logRefusal(const std::string& message, std::string* refusal, ostrel::LogLevel level = ostrel::ERROR);

// "<action>: the project "P" was opened read-only, ...": the refusal of a change to a project opened read-only.
std::string readOnlyRefusal(const std::string& action, std::string_view projectName);
