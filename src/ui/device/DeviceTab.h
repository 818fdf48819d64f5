#pragma once

#include "ui/ForwardDeclarations.h"
#include "ui/tabs/TabBase.h"

// The page of one connected unit.
class DeviceTab : public TabBase {
public:
    ~DeviceTab() override = default;
    virtual void setStatus(DeviceTabStatusDTO status) = 0;
};
