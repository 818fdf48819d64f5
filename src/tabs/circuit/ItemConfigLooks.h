#pragma once

#include <memory>

#include "ui/widgets/WidgetAttributes.h"

// The looks shared by the rows of the item configuration window.
namespace item_config {

// The input widget of a row.
inline std::unique_ptr<WidgetAttributes> inputLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->fieldColor = "background";
    look->backgroundColor = "background";
    return look;
}

// The settings row: a 35 mPx title column.
inline std::unique_ptr<WidgetAttributes> rowLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->foregroundColor = "text";
    look->width = 35.0f;
    look->paddingRight = 2.0f;
    return look;
}

} // namespace item_config
