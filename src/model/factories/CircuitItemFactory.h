#pragma once

#include "core/files/PathText.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/DesignItemFactory.h"

// Makes circuit items from the circuit catalogue and fits the items whose pins depend on the instance: wires (their
// length), hierarchical sheets (the sheet they show) and Verilog and C blocks (the ports of their source file). The
// catalogue must outlive the factory.
class CircuitItemFactory final : public DesignItemFactory {
public:
    explicit CircuitItemFactory(const CircuitItemsSpec* catalogue) : catalogue(catalogue) {}
    ~CircuitItemFactory() = default;

    std::unique_ptr<DesignItem> createItem(unsigned int index) override;
    std::unique_ptr<DesignItem> createItem(std::string typeName) override;

    // Rewrites the item's own copy of its kind's entry for the instance; kinds that look the same everywhere are
    // left alone. Never raises: a block whose source cannot be used gets a bare 64 x 32 box and the reason in its
    // `error`.
    void updateItemSpec(DesignItem& item, const ProjectSpec& project) const;
    // Pins of a Verilog block from its module header; the module's last six ports are the simulator's own.
    void updateBlockSpec(DesignItem& item, const ProjectSpec& project) const;
    // Pins of a C block from its port enumerations.
    void updateCBlockSpec(DesignItem& item, const ProjectSpec& project) const;

    const CircuitItemsSpec& getCatalogue() const { return *catalogue; }

private:
    const CircuitItemsSpec* catalogue;
    PathText paths;
};
