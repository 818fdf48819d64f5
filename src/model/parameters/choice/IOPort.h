#pragma once

#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// Which port of the unit an I/O item uses (-1: disabled). The first value given is the port the item already holds
// and is always accepted; after that, ports used by other items are refused.
class IOPort : public ConfigParameter {
public:
    double getDouble() const override { return port; }
    std::string getString() const override { return std::to_string(port); }

    int getPort() const { return port; }

protected:
    explicit IOPort(ProjectSpec spec);

    // The port check shared by every kind: `inUse(p)` says whether port p is taken in the project.
    template <typename InUse> ParameterCheckResult checkPort(const std::string& text, InUse inUse);

    const ProjectSpec& projectSpec() const { return spec; }

private:
    int port = -1;
    bool portSet = false;
    ProjectSpec spec;
};

// An analog input of the unit.
class AIPort : public IOPort {
public:
    explicit AIPort(ProjectSpec spec);
    ParameterCheckResult setAndCheck(const std::string& text) override;
    std::vector<ConfigurationOption> getOptions() const override;
};

// An analog output of the unit.
class AOPort : public IOPort {
public:
    explicit AOPort(ProjectSpec spec);
    ParameterCheckResult setAndCheck(const std::string& text) override;
    std::vector<ConfigurationOption> getOptions() const override;
};

// A digital port of the unit, used either as input or as output; a port used in either direction is taken.
class DIOPort : public IOPort {
public:
    std::vector<ConfigurationOption> getOptions() const override;

protected:
    explicit DIOPort(ProjectSpec spec);
    ParameterCheckResult checkDigitalPort(const std::string& text);
};

class DIPort : public DIOPort {
public:
    explicit DIPort(ProjectSpec spec);
    ParameterCheckResult setAndCheck(const std::string& text) override;
};

class DOPort : public DIOPort {
public:
    explicit DOPort(ProjectSpec spec);
    ParameterCheckResult setAndCheck(const std::string& text) override;
};

} // namespace ostrel
