#pragma once

#include "model/factories/MonitorItemFactory.h"
#include "model/files/yaml/YamlDocumentParser.h"

// Reads a monitor file into a Monitor. A resizable widget takes the size stored in its "dim_x" and "dim_y"
// attributes where it lies within its kind's limits. A time span longer than a plot holds (or not a number, as "nan"
// reads) refuses the file, with where it stands and the largest span a plot takes.
class StudioMonitorParser : public YamlDocumentParser {
public:
    explicit StudioMonitorParser(MonitorItemFactory* factory) : factory(factory) {}
    ~StudioMonitorParser() override = default;

protected:
    std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) override;

private:
    MonitorItemFactory* factory;
};
