#pragma once

#include <cstdint>
#include <string>

class RegisterWriter;
class Translator;

// Writes raw values to a unit's registers by signal name (write thread). A name that is not in the unit's tables is
// refused with an ERROR line: a guessed address could hit one of the unit's control registers.
class SignalWriter {
public:
    SignalWriter(Translator* translator, RegisterWriter* registerWriter);

    // True when the name was known and the write queued.
    bool writeBinSignal(const std::string& name, unsigned int value) const;

private:
    Translator* translator;
    RegisterWriter* registerWriter;
};
