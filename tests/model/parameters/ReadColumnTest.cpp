// A column of streamed register values converts to exactly what converting them one by one gives, for every kind
// of signal a build can declare.
#include <gtest/gtest.h>

#include "model/parameters/AddressedParameterFactory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kAddress = 0x40;

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The edges of both register readings, then pseudo-random words; 37 of them, so that the vector steps leave a tail.
std::vector<std::uint32_t> rawValues() {
    std::vector<std::uint32_t> raw{0u,          1u,          2u,          65535u,      65536u,
                                   0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::uint32_t x = 12345;
    while (raw.size() < 37) {
        x = x * 1664525u + 1013904223u;
        raw.push_back(x);
    }
    return raw;
}

} // namespace

TEST(ReadColumnTest, AColumnConvertsBitForBitAsValueByValueForEveryKind) {
    const char* const kinds[] = {"BoolParameter", "Voltage", "Current",    "Resistance", "Capacitance", "Inductance",
                                 "TurnsRatio",    "Time",    "PhaseShift", "Gain",       "Offset",      "DutyCycle",
                                 "SinePeriod",    "Inertia", "Friction",   "Torque",     "Flux",        "Integer"};
    const AddressedParameterFactory factory;
    const std::vector<std::uint32_t> raw = rawValues();
    for (const char* kind : kinds) {
        for (const std::size_t n : {raw.size(), std::size_t{8}, std::size_t{3}, std::size_t{1}}) {
            SCOPED_TRACE(std::string(kind) + ", " + std::to_string(n) + " values");
            auto single = factory.createAddressedParameter(kind, kAddress);
            auto column = factory.createAddressedParameter(kind, kAddress);
            std::vector<double> expected(n);
            for (std::size_t i = 0; i < n; ++i) {
                single->fastRead(Register{kAddress, raw[i]});
                expected[i] = single->getDouble();
            }
            std::vector<double> got(n, -1.0);
            column->readColumn(kAddress, raw.data(), n, got.data());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_TRUE(sameBits(got[i], expected[i])) << i << ": " << got[i] << " vs " << expected[i];
            }
            // The parameter is left holding the last value, as after the last single read.
            EXPECT_TRUE(sameBits(column->getDouble(), single->getDouble()));
        }
    }
}

TEST(ReadColumnTest, RegistersOfAnotherAddressLeaveTheValueAsItWas) {
    const AddressedParameterFactory factory;
    const std::vector<std::uint32_t> raw = rawValues();
    for (const char* kind : {"Voltage", "Capacitance", "Integer", "BoolParameter"}) {
        SCOPED_TRACE(kind);
        auto parameter = factory.createAddressedParameter(kind, kAddress);
        parameter->fastRead(Register{kAddress, 0x30000});
        const double before = parameter->getDouble();
        std::vector<double> got(raw.size(), -1.0);
        parameter->readColumn(kAddress + 1, raw.data(), raw.size(), got.data());
        for (double value : got) {
            ASSERT_TRUE(sameBits(value, before));
        }
        EXPECT_TRUE(sameBits(parameter->getDouble(), before));
    }
}
