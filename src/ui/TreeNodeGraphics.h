#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/StatusIconSet.h"
#include "ui/UIShowable.h"

// The row of a tree node. Usable as is: it has no widget, stores its two press callbacks and ignores everything
// else; rows override what they support.
class TreeNodeGraphics : public UIShowable {
public:
    using Callback = std::function<void()>;

    ~TreeNodeGraphics() override = default;
    void* getShowable() override { return nullptr; }
    virtual void SetLeftPressCallback(Callback callback) { leftPressCallback = std::move(callback); }
    virtual void SetRightPressCallback(Callback callback) { rightPressCallback = std::move(callback); }
    virtual void setName(std::string /*name*/) {}
    virtual void setStatusIconSet(StatusIconSet /*icons*/) {}
    virtual void fold() {}
    virtual void unfold() {}
    virtual void select() {}
    virtual void unselect() {}

    Callback leftPressCallback;
    Callback rightPressCallback;
};
