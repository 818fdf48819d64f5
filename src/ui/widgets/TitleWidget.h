/*
 * Contract for a shown title whose text can be replaced.
 */
#pragma once

#include <string>

#include "ui/UIShowable.h"

class TitleWidget : public UIShowable {
public:
    ~TitleWidget() override = default;
    virtual void setText(const std::string& text) = 0;
};
