/*
 * Builds a register map from a netlist and delivers it in two forms, the YAML interface
 * description and the encoded device image. readComponents checks the YAML and flattens it into
 * Component records, Assembler gives them names, addresses and image rules, and interfaceText
 * writes the description from the same signal list. Assembler must be driven in a fixed order:
 * control registers first, so that their names are reserved, then the components, then finish,
 * which adds the rules for produced signals. A malformed netlist ends in a BuildError.
 */
#include "DesignBuilder.h"

#include "RegisterEncoding.h"
#include "core/NumberText.h"

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace build_service {

namespace {

using ostrel::ControlRole;
using ostrel::ImageSignal;

constexpr std::int32_t oneUnit = 65535; // 1.0 in the signed fixed-point form of voltages and currents
// Converts the periods in Assembler::rule, where 20 ms becomes 2000000 ticks.
constexpr std::uint32_t ticksPerMillisecond = 100000;
constexpr std::uint32_t digitalHigh = 2; // a digital port's high level (see the rule of digital ports)

struct Component {
    std::string name;
    std::string type;
    // A vector and not a map, because the order of the attributes decides the order of the
    // parameter addresses.
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The I/O kinds: each is one read-only signal named after its port.
struct PortKind {
    // Names an unnamed item together with its port, as in AI3 for port 3, and also serves as the
    // key under which items of this kind are counted.
    const char* prefix;
    const char* signalType;
};

const std::map<std::string, PortKind>& portKinds() {
    static const std::map<std::string, PortKind> kinds{
        {"AnalogInput", {"AI", "Voltage"}},
        {"AnalogOutput", {"AO", "Voltage"}},
        {"DigitalInput", {"DI", "BoolParameter"}},
        {"DigitalOutput", {"DO", "BoolParameter"}},
    };
    return kinds;
}

// The parameter type of a component attribute, or empty when the attribute is no value of the circuit.
std::string parameterType(const std::string& kind, const std::string& key) {
    // Holds the attributes whose meaning depends on the component. Period is a SinePeriod for
    // VoltageAC but a Time for PWM, and for a component type not listed here it is no parameter at
    // all. This table is searched before byKey, so an entry here would win over a general one.
    static const std::map<std::pair<std::string, std::string>, std::string> byKindAndKey{
        {{"VoltageAC", "Amplitude"}, "Voltage"},
        {{"VoltageAC", "Period"}, "SinePeriod"},
        {{"VoltageAC", "Phase"}, "PhaseShift"},
        {{"PWM", "Period"}, "Time"},
        {{"PWM", "Phase"}, "Time"},
        {{"PWMModulator", "Reference"}, "Voltage"},
        {{"PWMModulator", "Period"}, "Time"},
        {{"PWMModulator", "Phase"}, "Time"},
    };
    static const std::map<std::string, std::string> byKey{
        {"Resistance", "Resistance"},
        {"StatorResistance", "Resistance"},
        {"RotorResistance", "Resistance"},
        {"Inductance", "Inductance"},
        {"DirectInductance", "Inductance"},
        {"QuadInductance", "Inductance"},
        {"LeakageStatorInductance", "Inductance"},
        {"LeakageRotorInductance", "Inductance"},
        {"MagInductance", "Inductance"},
        {"Capacitance", "Capacitance"},
        {"TurnsRatio", "TurnsRatio"},
        {"Voltage", "Voltage"},
        {"Current", "Current"},
        {"Gain", "Gain"},
        {"Offset", "Offset"},
        {"Ke", "Gain"},
        {"Kt", "Gain"},
        {"DutyCycle", "DutyCycle"},
        {"J", "Inertia"},
        {"B", "Friction"},
        {"T", "Torque"},
        {"Flux", "Flux"},
    };
    if (auto it = byKindAndKey.find({kind, key}); it != byKindAndKey.end()) {
        return it->second;
    }
    if (auto it = byKey.find(key); it != byKey.end()) {
        return it->second;
    }
    return {};
}

// A missing or null node reads as empty text. Callers rely on that: an empty name leads to a
// generated one and an empty value to the type's neutral default. A list or map in the same place
// is an error that names the location.
std::string scalarText(const YAML::Node& node, const std::string& where) {
    if (!node || node.IsNull()) {
        return {};
    }
    if (!node.IsScalar()) {
        throw BuildError("netlist.yml: " + where + " is not a text");
    }
    return node.Scalar();
}

std::vector<Component> readComponents(const std::string& netlistYaml) {
    YAML::Node root;
    try {
        root = YAML::Load(netlistYaml);
    } catch (const YAML::Exception& e) {
        throw BuildError(std::string("netlist.yml is not valid YAML: ") + e.what());
    }
    // Looking up a key in a scalar makes yaml-cpp throw its own exception, which the try block
    // above no longer covers, so the shape is checked first.
    if (!root.IsMap()) {
        throw BuildError("netlist.yml: the top level is not a map");
    }
    YAML::Node components = root["components"];
    if (!components) {
        throw BuildError("netlist.yml: no components");
    }
    std::vector<Component> result;
    // A "components:" key with nothing behind it is a valid empty design that gets the control
    // registers alone, while a netlist without the key is refused above.
    if (components.IsNull()) {
        return result;
    }
    if (!components.IsMap()) {
        throw BuildError("netlist.yml: components is not a map");
    }
    for (const auto& entry : components) {
        Component component;
        component.name = scalarText(entry.first, "a component name");
        const YAML::Node& body = entry.second;
        if (!body.IsMap()) {
            throw BuildError("netlist.yml: component " + component.name + " is not a map");
        }
        component.type = scalarText(body["type"], "the type of component " + component.name);
        YAML::Node attributes = body["attributes"];
        // Attributes may be left out or left blank, and the component then simply has no
        // parameters.
        if (attributes && !attributes.IsNull()) {
            if (!attributes.IsMap()) {
                throw BuildError("netlist.yml: the attributes of component " + component.name + " are not a map");
            }
            for (const auto& attribute : attributes) {
                std::string key = scalarText(attribute.first, "an attribute name of " + component.name);
                component.attributes.emplace_back(
                    key, scalarText(attribute.second, "attribute " + key + " of " + component.name));
            }
        }
        result.push_back(std::move(component));
    }
    return result;
}

// The port an I/O item is wired to; none when the port is disabled (negative) or not a number. A number outside the
// range of an int is refused: converting it would be undefined.
std::optional<int> portNumber(const Component& component) {
    // The first Port attribute settles the result; later ones are not looked at.
    for (const auto& [key, value] : component.attributes) {
        if (key != "Port") {
            continue;
        }
        const char* begin = value.c_str();
        char* end = nullptr;
        errno = 0;
        double number = ostrel::number_text::cStrtod(begin, &end);
        // No digits were consumed, so the text does not start with a number. Text behind a leading
        // number is ignored.
        if (end == begin) {
            return std::nullopt;
        }
        // Whatever the conversion returned for a value it could not represent, infinity makes the
        // range test below refuse it.
        if (errno == ERANGE) {
            number = std::numeric_limits<double>::infinity();
        }
        // Both bounds are exact doubles; the conversion truncates, so anything below max + 1 fits.
        constexpr double lowest = static_cast<double>(std::numeric_limits<int>::min());
        constexpr double beyond = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
        // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(number >= lowest && number < beyond)) {
            throw BuildError("netlist.yml: Port " + value + " of " +
                             (component.name.empty() ? component.type : component.name) + " is out of range");
        }
        // The fraction is dropped, so "3.7" means port 3, while "-1" stays negative and counts as
        // disabled.
        int port = static_cast<int>(number);
        return port >= 0 ? std::optional<int>(port) : std::nullopt;
    }
    return std::nullopt;
}

// Pads to at least four digits, so 256 becomes 0x0100. Eight digits with prefix and terminator
// take 11 characters, which the buffer holds.
std::string hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", address);
    return text;
}

// Collects the signals in address order and the rule by which the unit produces each.
class Assembler {
public:
    DesignBuild result;

    // Has to run before the first addComponent call. The names registered here then push a
    // component called TIME_LO aside to TIME_LO_2.
    void addControlRegisters() {
        addControl("GLB_CTRL", DesignBuilder::globalControlAddress, ControlRole::GlobalControl);
        addControl("TIMING_CTRL", DesignBuilder::timingControlAddress, ControlRole::TimingControl);
        addControl("READ_BACK_CFG", DesignBuilder::readBackConfigAddress, ControlRole::ReadBackConfig);
        addControl("TIME_LO", DesignBuilder::timeLowAddress, ControlRole::TimeLow);
        // The cast adds the slot to the first role's value, so the read-back roles must stay
        // consecutive in ControlRole and in the same order as the addresses. Slot 1 sits at
        // 0x0011.
        for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
            addControl("READ_BACK_ADDRESS_" + std::to_string(slot), DesignBuilder::readBackAddress0 + slot,
                       static_cast<ControlRole>(static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + slot));
        }
    }

    // Adds the component's own read-only signal, if it has one, and then one parameter per
    // attribute that parameterType knows. A port item can therefore have parameters too, placed
    // behind its signal. A component that yields no signal still uses up its name.
    void addComponent(const Component& component) {
        auto port = portKinds().find(component.type);
        std::string name = componentName(component, port == portKinds().end() ? nullptr : &port->second);
        if (port != portKinds().end()) {
            addProduced(name, port->second.signalType, component.type, port->second.prefix);
        } else if (component.type == "CurrentMeasurement") {
            addProduced(name, "Current", component.type, "");
        }
        for (const auto& [key, value] : component.attributes) {
            std::string type = parameterType(component.type, key);
            if (!type.empty()) {
                addParameter(uniqueName(name + "." + key), type, value, component.type == "CurrentDC");
            }
        }
    }

    // Produced signals get their rules once every parameter has its address, so that they can echo one.
    void finish() {
        // These rules land in the image behind the control and parameter entries, so the image
        // list does not follow the addresses, while result.signals does.
        for (const Pending& pending : produced) {
            result.image.signals.push_back(rule(pending));
        }
        result.image.validate();
    }

private:
    // Remembers a produced signal between addProduced, which fixes its address, and finish, which
    // turns it into an image rule.
    struct Pending {
        std::uint32_t address;
        std::string kind;
        // Position among the items of the same family, counted from 0 in netlist order. It has
        // nothing to do with the port number.
        std::uint32_t ordinal;
    };

    // Takes its address from the caller and bypasses allocate, and registers the name without a
    // uniqueness check, since control names come first. Control registers are listed as not
    // public, and TimeLow alone is read-only.
    void addControl(const std::string& name, std::uint32_t address, ControlRole role) {
        bool writable = role != ControlRole::TimeLow;
        result.signals.push_back({name, "Integer", address, "0", writable, false});
        result.image.signals.push_back(ImageSignal::control(address, role));
        names.insert(name);
    }

    // Hands out consecutive blocks. The limit is tested before nextAddress moves, and a block may
    // end exactly at the limit.
    std::uint32_t allocate(std::uint32_t count) {
        if (nextAddress + count > ostrel::DeviceImage::addressLimit) {
            throw BuildError("The design needs more registers than the unit has");
        }
        std::uint32_t address = nextAddress;
        nextAddress += count;
        return address;
    }

    // An explicit name wins, then prefix and port, then a counter. Two unnamed components of type
    // Coil become Coil_1 and Coil_2, and an unnamed digital input without a usable port becomes
    // DI_1.
    std::string componentName(const Component& component, const PortKind* port) {
        if (!component.name.empty()) {
            return uniqueName(component.name);
        }
        std::optional<int> number = portNumber(component);
        if (port != nullptr && number) {
            return uniqueName(port->prefix + std::to_string(*number));
        }
        std::string prefix = port != nullptr ? port->prefix : component.type;
        return uniqueName(prefix + "_" + std::to_string(++unnamed[prefix]));
    }

    // Suffixes start at 2: a second AI0 becomes AI0_2 and a third AI0_3. Component names and
    // parameter names share one set, so a component name cannot collide with a parameter such as
    // V1.Period.
    std::string uniqueName(const std::string& wanted) {
        std::string name = wanted;
        for (int n = 2; names.count(name) != 0; ++n) {
            name = wanted + "_" + std::to_string(n);
        }
        names.insert(name);
        return name;
    }

    void addProduced(const std::string& name, const std::string& type, const std::string& kind,
                     const std::string& family) {
        std::uint32_t address = allocate(1);
        std::string defaultValue = RegisterEncoding::neutralDefault(type);
        result.signals.push_back({name, type, address, defaultValue, false, true});
        // Current measurements pass an empty family, which gives them a counter of their own.
        produced.push_back({address, kind, ordinals[family]++});
    }

    // Lists one signal at the first address but puts one entry per register into the image. A
    // Resistance placed at 0x0100 fills 0x0100 and 0x0101, and the next signal starts at 0x0102.
    void addParameter(const std::string& name, const std::string& type, const std::string& text, bool isSource) {
        std::string defaultValue = text.empty() ? RegisterEncoding::neutralDefault(type) : text;
        std::uint32_t count = RegisterEncoding::registerCount(type);
        std::uint32_t address = allocate(count);
        result.signals.push_back({name, type, address, defaultValue, true, true});
        // Text that the type cannot hold does not stop the build. The registers start at 0, while
        // the interface description keeps the text as the netlist gave it.
        std::vector<std::uint32_t> initial =
            RegisterEncoding::encode(type, defaultValue).value_or(std::vector<std::uint32_t>(count, 0));
        for (std::uint32_t i = 0; i < count; ++i) {
            result.image.signals.push_back(ImageSignal::hold(address + i, initial[i]));
        }
        // Keeps the first direct current source in netlist order; later ones leave it alone.
        if (isSource && type == "Current" && !currentSource) {
            currentSource = address;
        }
    }

    ImageSignal rule(const Pending& pending) const {
        std::uint32_t n = pending.ordinal;
        if (pending.kind == "AnalogInput") {
            // A period is 2000000 ticks, and each further input is shifted by an eighth of it, or
            // 250000 ticks. The input with ordinal 3 starts at 750000, and ordinal 8 is back in
            // step with ordinal 0.
            constexpr std::uint32_t period = 20 * ticksPerMillisecond;
            return ImageSignal::sine(pending.address, 0, oneUnit, period, (n % 8) * (period / 8));
        }
        if (pending.kind == "AnalogOutput") {
            // Ramp periods run through 10, 20, 30 and 40 ms and then repeat, so neighbouring
            // outputs can be told apart.
            return ImageSignal::ramp(pending.address, -oneUnit, oneUnit, 10 * ticksPerMillisecond * (n % 4 + 1));
        }
        if (pending.kind == "DigitalInput" || pending.kind == "DigitalOutput") {
            // High is 2, not 1: bit 0 of a streamed value marks frame starts and never reaches the host, and a
            // boolean reads true for any value but 0.
            std::uint32_t period = ticksPerMillisecond * (n % 8 + 1);
            return ImageSignal::square(pending.address, 0, digitalHigh, period, period / 2);
        }
        // A current meter reads what the design's first current source drives, else a 50 Hz test current.
        if (currentSource) {
            return ImageSignal::echo(pending.address, *currentSource);
        }
        return ImageSignal::sine(pending.address, 0, oneUnit, 20 * ticksPerMillisecond);
    }

    // Starts at 0x0100. The read-back slots begin at 0x0010, so up to 240 of them fit below the
    // design's registers.
    std::uint32_t nextAddress = DesignBuilder::firstDesignAddress;
    std::set<std::string> names;
    std::map<std::string, int> unnamed;
    std::map<std::string, std::uint32_t> ordinals;
    std::vector<Pending> produced;
    std::optional<std::uint32_t> currentSource;
};

// Writes the signals in list order, control registers included. An empty build mode is written as
// DEFAULT.
std::string interfaceText(const std::vector<DesignSignal>& signals, const std::string& buildMode) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "build_mode" << YAML::Value << (buildMode.empty() ? std::string("DEFAULT") : buildMode);
    out << YAML::Key << "translators" << YAML::Value << YAML::BeginSeq;
    for (const DesignSignal& signal : signals) {
        out << YAML::BeginMap;
        out << YAML::Key << "name" << YAML::Value << signal.name;
        out << YAML::Key << "type" << YAML::Value << signal.type;
        out << YAML::Key << "address" << YAML::Value << hex(signal.address);
        out << YAML::Key << "default_value" << YAML::Value << signal.defaultValue;
        out << YAML::Key << "w" << YAML::Value << signal.writable;
        out << YAML::Key << "public" << YAML::Value << signal.isPublic;
        out << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

} // namespace

// The description and the image bytes are made after finish, when signals and image are complete.
// The result is moved out of the assembler, which must not be used afterwards.
DesignBuild DesignBuilder::build(const std::string& netlistYaml, const std::string& buildMode) {
    std::vector<Component> components = readComponents(netlistYaml);
    Assembler assembler;
    assembler.addControlRegisters();
    for (const Component& component : components) {
        assembler.addComponent(component);
    }
    assembler.finish();
    DesignBuild build = std::move(assembler.result);
    build.interfaceYaml = interfaceText(build.signals, buildMode);
    build.imageBytes = build.image.encode();
    return build;
}

} // namespace build_service
