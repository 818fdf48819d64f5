#include "model/parameters/text/FileName.h"

#include <utility>

#include "core/FileSystemInterface.h"

namespace ostrel {

FileName::FileName(ProjectSpec spec) : spec(std::move(spec)) {}

ParameterCheckResult FileName::setAndCheck(const std::string& text) {
    if (text.empty()) {
        return {"Invalid name string", false};
    }
    const FileSystemInterface fileSystem;
    value = fileSystem.relativizeToProject(fileSystem.normalizePath(text), spec.projectUrl);
    return {"", true};
}

} // namespace ostrel
