#pragma once

#include <string>
#include <unordered_map>

#include "app/resources/Resource.h"
#include "model/items/DesignItem.h"

// A drawn document: its placed items by name (each item's "Name" attribute).
class Design : public Resource {
public:
    using Resource::Resource;

    std::unordered_map<std::string, DesignItem> items;
};
