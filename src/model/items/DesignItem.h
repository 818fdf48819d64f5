#pragma once

#include <complex>
#include <string>
#include <unordered_map>
#include <utility>

#include "model/items/DesignItemSpec.h"

// A placed item: its own copy of its kind's entry, where it sits and how it is turned, and its attribute texts.
// A plain value: copying copies the spec, the attributes and the error text.
struct DesignItem {
    DesignItemSpec spec;
    double x = 0.0;
    double y = 0.0;
    std::complex<double> orientation{1.0, 0.0}; // 1, i, -1 or -i; item-local points are multiplied by it
    std::unordered_map<std::string, std::string> attributes;
    std::string error; // why the pins could not be derived from the item's source file; empty when they could

    bool operator==(const DesignItem&) const = default;
};

// An item of a circuit sheet, where a signature needs to say so.
struct CircuitItem : DesignItem {
    CircuitItem() = default;
    explicit CircuitItem(const DesignItem& item) : DesignItem(item) {}
    explicit CircuitItem(DesignItem&& item) : DesignItem(std::move(item)) {}
};

// A widget of a monitor dashboard, where a signature needs to say so.
struct MonitorItem : DesignItem {
    MonitorItem() = default;
    explicit MonitorItem(const DesignItem& item) : DesignItem(item) {}
    explicit MonitorItem(DesignItem&& item) : DesignItem(std::move(item)) {}
};
