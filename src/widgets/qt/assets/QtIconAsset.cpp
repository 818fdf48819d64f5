#include "widgets/qt/assets/QtIconAsset.h"

#include <QIcon>

#include <stdexcept>

namespace {
const char* const RESOURCE_PREFIX = ":resources/images/";
}

QtIconAsset::QtIconAsset(const std::string& path, int px) {
    QPixmap source(QString::fromUtf8(RESOURCE_PREFIX) + QString::fromStdString(path));
    if (source.isNull()) {
        throw std::runtime_error("Failed to load pixmap: " + path);
    }
    // QIcon scales a larger picture down into the square and never enlarges a smaller one.
    pixmap = QIcon(source).pixmap(px, px, QIcon::Normal, QIcon::Off);
}
