#pragma once

// The plain base of title widgets that need nothing of the TitleWidget contract.
class TitleWidgetBase {
public:
    virtual ~TitleWidgetBase() = default;
};
