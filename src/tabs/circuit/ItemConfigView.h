#pragma once

#include <string>
#include <utility>

#include "ui/UIShowable.h"

// One row of the item configuration window: a settings row bound to the typed parameter of one item field. The
// window fills it with setValue, validates it with fixValue and reads what to store with getValue.
class ItemConfigView : public UIShowable {
public:
    ~ItemConfigView() override = default;
    // Every view answers ("param", "value").
    virtual std::pair<std::string, std::string> getValuePair() { return {"param", "value"}; }
    // The text to store in the item's attribute.
    virtual std::string getValue() = 0;
    // Validates and normalises what the row shows; false, with the reason on the row, when it is not accepted.
    virtual bool fixValue() = 0;
    // Shows a stored value.
    virtual void setValue(const std::string& value) = 0;
};
