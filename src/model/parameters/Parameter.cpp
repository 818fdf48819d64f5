#include "model/parameters/Parameter.h"

#include <utility>

namespace ostrel {

Parameter::Parameter(int address, std::string name) : address(address), name(std::move(name)) {}

void Parameter::fastRead(const Register& reg) {
    read(std::vector<Register>{reg});
}

} // namespace ostrel
