/*
 * Parses the text once, at construction; getRawStr converts the kept QString back to UTF-8.
 */
#include "widgets/qt/assets/QtColorAsset.h"

QtColorAsset::QtColorAsset(const std::string& text)
    : color(QColor::fromString(QString::fromStdString(text))), text(QString::fromStdString(text)) {}

std::string QtColorAsset::getRawStr() const {
    return text.toStdString();
}
