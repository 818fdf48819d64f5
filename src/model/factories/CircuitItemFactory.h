#pragma once

#include <optional>
#include <string>

#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/DesignItemFactory.h"
#include "model/sources/BlockSourceReading.h"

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

    // A block's spec in two steps, for a caller that reads the source elsewhere (on another thread, or once for
    // several blocks): updateBlockSpec is applyBlockReading of readBlockSourcePorts(blockLanguage, blockSourcePath).
    // The language of the item's source: none for a kind that is no block.
    static std::optional<ostrel::BlockLanguage> blockLanguage(const DesignItem& item);
    // Where the block's source lies for the project (its "FileName", from the project folder when relative).
    std::string blockSourcePath(DesignItem& item, const ProjectSpec& project) const;
    // Fits the block to a reading of its source: pins and size from the ports, or a bare box and the reason. Quick:
    // reads no file.
    void applyBlockReading(DesignItem& item, const ostrel::BlockSourceReading& reading) const;
    // A bare box and the message, without pins: a block whose source is not read yet.
    void showBareBlock(DesignItem& item, const std::string& message) const;

    const CircuitItemsSpec& getCatalogue() const { return *catalogue; }

private:
    const CircuitItemsSpec* catalogue;
};
