#pragma once

// The plain base of information widgets.
class InfoWidgetBase {
public:
    virtual ~InfoWidgetBase() = default;
};
