#pragma once

#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/DesignItemFactory.h"

// Makes monitor widgets from the monitor catalogue, which must outlive the factory.
class MonitorItemFactory final : public DesignItemFactory {
public:
    explicit MonitorItemFactory(const MonitorItemsSpec* catalogue) : catalogue(catalogue) {}
    ~MonitorItemFactory() = default;

    std::unique_ptr<DesignItem> createItem(unsigned int index) override;
    std::unique_ptr<DesignItem> createItem(std::string typeName) override;

private:
    const MonitorItemsSpec* catalogue;
};
