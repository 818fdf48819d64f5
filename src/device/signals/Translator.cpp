/*
 * Keeps four hash maps in step, so that a signal can be looked up by name or by register address.
 * addSignal fills them together and clear empties them together; the find methods only look, and
 * answer an unknown key with nullopt or nullptr.
 */
#include "device/signals/Translator.h"

#include "model/parameters/AddressedParameterFactory.h"

void Translator::addSignal(const std::string& name, const std::string& type, std::uint32_t address) {
    const AddressedParameterFactory factory;
    const int registerAddress = static_cast<int>(address);
    // Adding a known name again destroys its earlier parameter, so a pointer got from
    // findParameter must not be kept across addSignal or clear.
    parameters[name] = factory.createAddressedParameter(type, registerAddress);
    itemsByAddress[address] = RegisterTranslationItem{name, factory.createAddressedParameter(type, registerAddress)};
    addressesByName[name] = address;
    namesByAddress[address] = name;
}

void Translator::clear() {
    parameters.clear();
    itemsByAddress.clear();
    addressesByName.clear();
    namesByAddress.clear();
}

std::optional<std::uint32_t> Translator::findAddress(const std::string& name) const {
    const auto it = addressesByName.find(name);
    if (it == addressesByName.end()) {
        return std::nullopt;
    }
    return it->second;
}

const Translator::RegisterTranslationItem* Translator::findItem(std::uint32_t address) const {
    const auto it = itemsByAddress.find(address);
    return it == itemsByAddress.end() ? nullptr : &it->second;
}

ostrel::Parameter* Translator::findParameter(const std::string& name) const {
    const auto it = parameters.find(name);
    return it == parameters.end() ? nullptr : it->second.get();
}
