#pragma once

#include <string>
#include <vector>

#include "ui/UIShowable.h"

// A drop-down list of texts.
class SelectWidget : public UIShowable {
public:
    ~SelectWidget() override = default;
    // Selects that entry; an index outside the list changes nothing.
    virtual void setItem(int index) = 0;
    // The selected entry, -1 when the list is empty.
    virtual int getIndex() = 0;
    // The selected entry's text, empty when there is none.
    virtual std::string getValue() = 0;
    // Replaces the entries; the first one becomes selected.
    virtual void setValueList(const std::vector<std::string>& values) = 0;
    virtual std::vector<std::string> getValueList() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};
