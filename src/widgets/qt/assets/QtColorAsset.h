#pragma once

#include <QColor>
#include <QString>

#include <string>

#include "ui/Assets.h"

// A theme colour: the text as loaded (pasted unchanged into style sheets) and its parsed value. A text the parser
// does not understand gives an invalid colour; the text is still kept.
class QtColorAsset : public ColorAsset {
public:
    explicit QtColorAsset(const std::string& text);

    std::string getRawStr() const override;
    QColor getColor() const { return color; }
    QString getColorStr() const { return text; }

private:
    QColor color;
    QString text;
};
