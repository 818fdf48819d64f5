#include "model/factories/DesignItemFactory.h"

std::unique_ptr<DesignItem> DesignItemFactory::itemOf(const DesignItemSpec* spec) {
    if (spec == nullptr) {
        return nullptr;
    }
    auto item = std::make_unique<DesignItem>();
    item->spec = *spec;
    // A later field with the same key wins, as when the dialog stores the fields in order.
    for (const ItemFieldSpec& field : item->spec.fieldSpecs) {
        item->attributes[field.key] = field.defaultValue;
    }
    return item;
}
