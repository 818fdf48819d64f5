/*
 * Describes one small design from both ends of the link: testImage() gives the signals and rules
 * that a simulated unit plays, and testSignals() gives the names and types under which the host
 * knows the same addresses. The address constants tie the two together, so a signal added to one
 * side needs its counterpart on the other. fillTranslator() loads the host's side into a
 * Translator, while tests work out expected values from the image.
 */
#pragma once

#include "device/signals/Translator.h"
#include "platform/DeviceImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel_test {

// A small design as the build service would make it: the unit's control registers and a few signals with their
// rules, and the matching interface description.
struct TestSignal {
    std::string name;
    // Selects the parameter class that converts the raw register value, so it must be a type the
    // parameter factory knows.
    std::string type;
    std::uint32_t address;
};

inline constexpr std::uint32_t kGlobalControl = 0x01;
inline constexpr std::uint32_t kTimingControl = 0x02;
inline constexpr std::uint32_t kReadBackConfig = 0x03;
inline constexpr std::uint32_t kTimeLow = 0x04;
inline constexpr std::uint32_t kReadBackAddress0 = 0x10;
inline constexpr std::uint32_t kRamp = 0x100;
inline constexpr std::uint32_t kVoltage = 0x101;
inline constexpr std::uint32_t kGain = 0x102;
inline constexpr std::uint32_t kEcho = 0x103;
inline constexpr std::uint32_t kSquare = 0x104;
inline constexpr std::uint32_t kExtraFirst = 0x110; // "S0" .. "S19", ramps

inline ostrel::DeviceImage testImage() {
    using ostrel::ControlRole;
    using ostrel::ImageSignal;
    ostrel::DeviceImage image;
    image.signals.push_back(ImageSignal::control(kGlobalControl, ControlRole::GlobalControl));
    image.signals.push_back(ImageSignal::control(kTimingControl, ControlRole::TimingControl));
    image.signals.push_back(ImageSignal::control(kReadBackConfig, ControlRole::ReadBackConfig));
    image.signals.push_back(ImageSignal::control(kTimeLow, ControlRole::TimeLow));
    // Address and role advance together, so the cast holds only while the ReadBackAddress roles
    // are consecutive in ControlRole.
    for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
        image.signals.push_back(ImageSignal::control(
            kReadBackAddress0 + slot,
            static_cast<ControlRole>(static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + slot)));
    }
    // Height and period are equal, so within the first period the value is the tick itself: 160 at
    // tick 160.
    image.signals.push_back(ImageSignal::ramp(kRamp, 0, 100000, 100000));
    image.signals.push_back(ImageSignal::sine(kVoltage, 0, 5 * 65535, 4000));
    // Raw 65535 is 1.0 in the Gain type, so the unit starts with a gain of 2.0.
    image.signals.push_back(ImageSignal::hold(kGain, 2 * 65535));
    image.signals.push_back(ImageSignal::echo(kEcho, kGain));
    image.signals.push_back(ImageSignal::square(kSquare, 0, 2, 400, 200)); // a digital port: high is 2
    for (std::uint32_t i = 0; i < 20; ++i) {
        // The heights differ so that mixed-up slots show: 1000 for S0, 20000 for S19.
        image.signals.push_back(ImageSignal::ramp(kExtraFirst + i, 0, 1000 * static_cast<std::int32_t>(i + 1), 5000));
    }
    return image;
}

inline std::vector<TestSignal> testSignals() {
    std::vector<TestSignal> signals{
        {"GLB_CTRL", "Integer", kGlobalControl},
        {"TIMING_CTRL", "Integer", kTimingControl},
        {"READ_BACK_CFG", "Integer", kReadBackConfig},
        {"TIME_LO", "Integer", kTimeLow},
        {"Ramp", "Integer", kRamp},
        {"Vout", "Voltage", kVoltage},
        {"Gain", "Gain", kGain},
        {"GainEcho", "Gain", kEcho},
        {"Pulse", "BoolParameter", kSquare},
    };
    // The same slots and addresses as in testImage(), so the host can name every read-back address
    // register the unit has.
    for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
        signals.push_back({"READ_BACK_ADDRESS_" + std::to_string(slot), "Integer", kReadBackAddress0 + slot});
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
        signals.push_back({"S" + std::to_string(i), "Integer", kExtraFirst + i});
    }
    return signals;
}

inline void fillTranslator(Translator& translator) {
    for (const TestSignal& signal : testSignals()) {
        translator.addSignal(signal.name, signal.type, signal.address);
    }
}

} // namespace ostrel_test
