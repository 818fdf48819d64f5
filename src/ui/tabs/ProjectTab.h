#pragma once

#include <string>

#include "ui/ForwardDeclarations.h"
#include "ui/tabs/TabBase.h"

// The overview page of one project.
class ProjectTab : public TabBase {
public:
    ~ProjectTab() override = default;
    virtual void setStatus(ProjectTabStatusDTO status) = 0;
    virtual std::string getBuildConfiguration() = 0;
};
