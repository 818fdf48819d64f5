#pragma once

#include <string>
#include <unordered_map>

#include "model/items/DesignItem.h"
#include "model/resources/Resource.h"

// A sheet of placed items keyed by each item's "Name" attribute. Items are held by value, so a copy of a design is
// independent of the original.
class Design : public Resource {
public:
    ~Design() override = default;

    std::unordered_map<std::string, DesignItem> items;
};
