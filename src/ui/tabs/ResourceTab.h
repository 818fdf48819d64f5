#pragma once

#include "ui/tabs/TabBase.h"

// The page of one resource of a project (circuit, monitor, configuration, log setup, log, or a read error).
class ResourceTab : public TabBase {
public:
    ~ResourceTab() override = default;
};
