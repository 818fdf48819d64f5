/*
 * Creates the parameter behind an editable field, chosen by its type name. Kinds that depend on
 * the project are built here from the stored spec, and those whose meaning depends on the place in
 * the design also get the sheet. Any other name is passed on to createAddressedParameter, so one
 * call covers both project-dependent and register-backed kinds.
 */
#include "model/parameters/ParameterFactory.h"

#include "model/parameters/choice/HierarchicalSheet.h"
#include "model/parameters/choice/IOPort.h"
#include "model/parameters/choice/Signal.h"
#include "model/parameters/text/FileName.h"
#include "model/parameters/text/HierarchicalPinName.h"
#include "model/parameters/text/ItemName.h"
#include "model/parameters/text/LabelName.h"
#include "model/parameters/text/Range.h"
#include "model/parameters/text/TimeSpan.h"

// Only the address of the spec is kept, so the project spec must outlive the factory.
ParameterFactory::ParameterFactory(const ProjectSpec& spec) : spec(&spec) {}

// Names are compared whole and case-sensitively, and the order of the tests does not matter
// because no two are equal. The sheet is ignored for kinds that do not take it.
std::unique_ptr<ostrel::ConfigParameter> ParameterFactory::createConfigParameter(const std::string& type,
                                                                                 const std::string& sheet) const {
    if (type == "ItemName") {
        return std::make_unique<ostrel::ItemName>(*spec, sheet);
    }
    if (type == "LabelName") {
        return std::make_unique<ostrel::LabelName>(*spec);
    }
    if (type == "HierarchicalPinName") {
        return std::make_unique<ostrel::HierarchicalPinName>(*spec, sheet);
    }
    if (type == "HierarchicalSheet") {
        return std::make_unique<ostrel::HierarchicalSheet>(*spec, sheet);
    }
    if (type == "FileName") {
        return std::make_unique<ostrel::FileName>(*spec);
    }
    if (type == "AIPort") {
        return std::make_unique<ostrel::AIPort>(*spec);
    }
    if (type == "AOPort") {
        return std::make_unique<ostrel::AOPort>(*spec);
    }
    if (type == "DIPort") {
        return std::make_unique<ostrel::DIPort>(*spec);
    }
    if (type == "DOPort") {
        return std::make_unique<ostrel::DOPort>(*spec);
    }
    if (type == "TimeSpan") {
        return std::make_unique<ostrel::TimeSpan>(*spec);
    }
    if (type == "Range") {
        return std::make_unique<ostrel::Range>(*spec);
    }
    if (type == "ReadOnlySignal") {
        return std::make_unique<ostrel::ReadOnlySignal>(*spec);
    }
    if (type == "WritableSignal") {
        return std::make_unique<ostrel::WritableSignal>(*spec);
    }
    // Names such as Resistance or BoolParameter end up here. The caller supplies no register
    // address, so 0 is passed.
    return createAddressedParameter(type, 0);
}
