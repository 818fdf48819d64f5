/*
 * Builds the fixed table of monitor widgets and answers lookups in it by type name.
 * makeMonitorKinds fills a vector indexed by ID, and the constructor derives both name indexes
 * from it, so the table has to be complete before either index is made.
 */
#include "model/catalogue/MonitorItemsSpec.h"

#include <string>
#include <utility>

namespace {

// The type separates widgets that only show a signal from actuators, which ask for a writable one.
ItemFieldSpec signalField(std::string type) {
    return {"Signal", "Signal", std::move(type), "", ""};
}
ItemFieldSpec rangeField() {
    return {"Min/Max", "Min/Max", "Range", "", ""};
}

DesignItemSpec widget(std::string typeName, double width, double height, std::vector<ItemFieldSpec> fields) {
    DesignItemSpec s;
    // Copied first, since the next line moves typeName away.
    s.shortName = typeName;
    s.typeName = std::move(typeName);
    s.width = width;
    s.height = height;
    s.fieldSpecs = std::move(fields);
    // The component library lists circuit kinds only.
    s.inLibrary = false;
    return s;
}

std::vector<DesignItemSpec> makeMonitorKinds() {
    using Id = MonitorItemsSpec::ID;
    // Sized up front so that each ID can be assigned by index.
    std::vector<DesignItemSpec> kinds(MonitorItemsSpec::kindCount);
    kinds[Id::DigitalMeasurement] = widget("DigitalMeasurement", 30, 10, {signalField("ReadOnlySignal")});
    kinds[Id::DigitalActuator] = widget("DigitalActuator", 30, 10, {signalField("WritableSignal")});
    kinds[Id::AnalogMeasurement] = widget("AnalogMeasurement", 30, 10, {signalField("ReadOnlySignal"), rangeField()});
    kinds[Id::AnalogActuator] = widget("AnalogActuator", 30, 10, {signalField("WritableSignal"), rangeField()});

    DesignItemSpec plot =
        widget("Plot", 40, 32,
               {signalField("ReadOnlySignal"), rangeField(), {"Time Span", "TimeSpan", "TimeSpan", "s", "1.0"}});
    // The starting size of 40 by 32 lies within the limits of 12 to 100.
    plot.resizable = true;
    plot.minWidth = 12;
    plot.maxWidth = 100;
    plot.minHeight = 12;
    plot.maxHeight = 100;
    kinds[Id::Plot] = std::move(plot);
    // kinds[Id::Unnamed] stays a default entry.
    return kinds;
}

} // namespace

// Members initialise in declaration order, so specs must stay declared ahead of the indexes built
// from it.
MonitorItemsSpec::MonitorItemsSpec()
    : specs(makeMonitorKinds()), specsByName(catalogue_index::specsByName(specs)),
      idsByName(catalogue_index::idsByName<ID>(specs)) {}

const DesignItemSpec* MonitorItemsSpec::findSpec(std::string_view typeName) const {
    const auto it = specsByName.find(typeName);
    return it == specsByName.end() ? nullptr : it->second;
}

// An optional is needed because 0 is a real ID, DigitalMeasurement, and could not signal a missing
// name.
std::optional<MonitorItemsSpec::ID> MonitorItemsSpec::findId(std::string_view typeName) const {
    const auto it = idsByName.find(typeName);
    if (it == idsByName.end()) {
        return std::nullopt;
    }
    return it->second;
}
