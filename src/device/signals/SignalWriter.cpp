/*
 * Writes a raw value to a register chosen by signal name, using the address the translator finds;
 * an unknown name is logged and nothing is written.
 */
#include "device/signals/SignalWriter.h"

#include "core/Logger.h"
#include "device/protocol/RegisterWriter.h"
#include "device/signals/Translator.h"

SignalWriter::SignalWriter(Translator* translator, RegisterWriter* registerWriter)
    : translator(translator), registerWriter(registerWriter) {}

bool SignalWriter::writeBinSignal(const std::string& name, unsigned int value) const {
    const std::optional<std::uint32_t> address = translator->findAddress(name);
    if (!address) {
        ostrel::log << ostrel::ERROR << "Signal " << name << " is not known to the unit; nothing written" << std::endl;
        return false;
    }
    // The value goes out as given, without scaling through the signal's parameter.
    registerWriter->writeRegister(Register{*address, value});
    return true;
}
