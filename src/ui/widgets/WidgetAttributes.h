#pragma once

#include <cstdint>
#include <string>

// The look of a kit widget: theme colour and font names, sizes in layout units (mPx), an alignment code. Callers
// take a record with the defaults, change what they need and hand it over by std::unique_ptr.
struct WidgetAttributes {
    WidgetAttributes() = default;
    WidgetAttributes(const WidgetAttributes&) = default;
    WidgetAttributes& operator=(const WidgetAttributes&) = default;
    WidgetAttributes(WidgetAttributes&&) = default;
    WidgetAttributes& operator=(WidgetAttributes&&) = default;
    virtual ~WidgetAttributes() = default;

    // Text colour.
    std::string foregroundColor = "foreground";
    // Background of the widget's inner element (a button's face, a title's label, an entry's edit field).
    std::string fieldColor = "background";
    // Background of the container around the inner element.
    std::string backgroundColor = "background";
    // Colour of the widget's message text.
    std::string errorColor = "error";
    std::string font = "normal";
    std::string errorFont = "error";
    // A width or height not above 0 is not fixed.
    float width = -1.0f;
    float height = -1.0f;
    float paddingTop = 0.0f;
    float paddingLeft = 0.0f;
    float paddingBottom = 0.0f;
    float paddingRight = 0.0f;
    // 0 left, 1 right, 2 top, 3 bottom, any other value centred.
    std::int32_t alignment = 4;
};
