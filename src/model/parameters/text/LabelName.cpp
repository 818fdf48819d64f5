/*
 * Accepts any text but an empty one as a label; a refused text leaves the previous label in place.
 */
#include "model/parameters/text/LabelName.h"

#include <utility>

namespace ostrel {

LabelName::LabelName(ProjectSpec spec) : spec(std::move(spec)) {}

ParameterCheckResult LabelName::setAndCheck(const std::string& text) {
    if (text.empty()) {
        return {"Invalid name string", false};
    }
    value = text;
    return {"", true};
}

} // namespace ostrel
