#pragma once

#include <QFont>

#include <memory>
#include <string>

#include "ui/widgets/WidgetAttributes.h"

class AssetManager;

// A WidgetAttributes record resolved once against the theme: colour texts ready for a style sheet, fonts, sizes in
// pixels and Qt alignment flags. Widgets read the members directly and build their own style sheets from them.
class QtWidgetAttributes {
public:
    // Takes the record over. manager must not be null; it is not owned.
    QtWidgetAttributes(const AssetManager* manager, std::unique_ptr<WidgetAttributes> attributes);
    virtual ~QtWidgetAttributes() = default;

    const AssetManager* manager;
    std::unique_ptr<WidgetAttributes> attributes;

    // Colour texts exactly as the theme stores them ("#4C4C4C", "transparent"); empty when no colour is loaded.
    std::string foregroundColor;
    std::string fieldColor;
    std::string backgroundColor;
    std::string errorColor;

    QFont font;
    QFont errorFont;

    // Qt::Alignment flags.
    int alignment;

    // Pixels, mPx times the record's value. Negative stays negative: a size that was not fixed stays so. Widgets
    // that need whole pixels truncate.
    float width;
    float height;
    float paddingTop;
    float paddingLeft;
    float paddingBottom;
    float paddingRight;

    // The Qt flags of an alignment code: 0 left, 1 right, 2 top, 3 bottom, anything else centred both ways.
    static int alignmentFlags(int code);
};
