/*
 * Both lookups end in a pointer to a catalogue entry; an index past the end becomes null.
 */
#include "model/factories/MonitorItemFactory.h"

std::unique_ptr<DesignItem> MonitorItemFactory::createItem(unsigned int index) {
    return itemOf(index < catalogue->specs.size() ? &catalogue->specs[index] : nullptr);
}

std::unique_ptr<DesignItem> MonitorItemFactory::createItem(std::string typeName) {
    return itemOf(catalogue->findSpec(typeName));
}
