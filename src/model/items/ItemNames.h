#pragma once

#include <functional>
#include <string>

// The name of a new item: shortName followed by the first of 1, 2, 3, ... that no item of the design already has
// as its Name.
std::string nextItemName(const std::string& shortName, const std::function<bool(const std::string&)>& isTaken);
