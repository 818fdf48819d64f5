#pragma once

#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// Which signal of the last build a monitor widget shows or drives. The kinds differ in the signals they offer.
class Signal : public ConfigParameter {
public:
    // Accepts the value of an offered choice (the empty text is "Disabled"); a refused text keeps the previous one.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }
    std::vector<ConfigurationOption> getOptions() const override = 0;

protected:
    explicit Signal(ProjectSpec spec);

    // "Disabled", then the public signals that `offered` admits, sorted by name.
    template <typename Offered> std::vector<ConfigurationOption> signalOptions(Offered offered) const;

private:
    std::string value;
    ProjectSpec spec;
};

// A signal that may only be read: every public signal.
class ReadOnlySignal : public Signal {
public:
    explicit ReadOnlySignal(ProjectSpec spec);
    std::vector<ConfigurationOption> getOptions() const override;
};

// A signal that may be written: every public signal that is writable.
class WritableSignal : public Signal {
public:
    explicit WritableSignal(ProjectSpec spec);
    std::vector<ConfigurationOption> getOptions() const override;
};

} // namespace ostrel
