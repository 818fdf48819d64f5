// The simulated bus is the process's own, made once, with the units its variable asks for, when a studio first
// starts; the memory checkers' run has every test of this program in one process. The unit is asked for before any
// test starts, so that it is on the bus whichever test comes first, one that needs no unit included.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SimulatedUnitForEveryTest : public testing::Environment {
public:
    void SetUp() override { setenv("OSTREL_SIMULATED_UNITS", "1", 1); }
};

[[maybe_unused]] testing::Environment* const kSimulatedUnit =
    testing::AddGlobalTestEnvironment(new SimulatedUnitForEveryTest);

} // namespace
