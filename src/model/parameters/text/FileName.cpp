/*
 * Turns the text given for a source file into the path that is stored, using the project's
 * location from the spec taken at construction.
 */
#include "model/parameters/text/FileName.h"

#include <utility>

#include "core/files/PathText.h"

namespace ostrel {

FileName::FileName(ProjectSpec spec) : spec(std::move(spec)) {}

// Empty text is refused and leaves the stored path as it was.
ParameterCheckResult FileName::setAndCheck(const std::string& text) {
    if (text.empty()) {
        return {"Invalid name string", false};
    }
    value = ostrel::path_text::relativizeToProject(ostrel::path_text::normalizePath(text), spec.projectUrl);
    return {"", true};
}

} // namespace ostrel
