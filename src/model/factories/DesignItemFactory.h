#pragma once

#include <memory>
#include <string>

#include "model/items/DesignItem.h"
#include "model/items/DesignItemSpec.h"

// Makes placed items from a catalogue. The editors place by catalogue index, the design readers by type name.
// Both give null when the catalogue has no such kind. A new item holds a copy of its kind's entry, sits at (0, 0)
// with orientation 1 + 0i, and has one attribute per editable field, set to the field's default text.
class DesignItemFactory {
public:
    virtual std::unique_ptr<DesignItem> createItem(unsigned int index) = 0;
    virtual std::unique_ptr<DesignItem> createItem(std::string typeName) = 0;

protected:
    // Factories are owned by their concrete type, never deleted through this interface.
    ~DesignItemFactory() = default;

    // The item that a kind's entry starts as; null for no entry.
    static std::unique_ptr<DesignItem> itemOf(const DesignItemSpec* spec);
};
