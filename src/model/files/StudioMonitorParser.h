#pragma once

#include "model/factories/MonitorItemFactory.h"
#include "model/files/ResourceParser.h"

// Reads a monitor file into a Monitor. A resizable widget takes the size stored in its "dim_x" and "dim_y"
// attributes where it lies within its kind's limits.
class StudioMonitorParser : public ResourceParser {
public:
    explicit StudioMonitorParser(MonitorItemFactory* factory) : factory(factory) {}
    ~StudioMonitorParser() override = default;

    std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) override;

private:
    MonitorItemFactory* factory;
};
