#pragma once

#include <QPixmap>

#include <string>

#include "ui/Assets.h"

// A theme icon, decoded and fitted into its square once, at load; widgets reuse the pixmap.
class QtIconAsset : public IconAsset {
public:
    // The picture ":resources/images/" + path fitted into px x px pixels (aspect kept, never enlarged). Throws
    // std::runtime_error "Failed to load pixmap: " + path when the resources lack it or it cannot be decoded.
    QtIconAsset(const std::string& path, int px);

    QPixmap* getPixmap() { return &pixmap; }
    const QPixmap* getPixmap() const { return &pixmap; }

private:
    QPixmap pixmap;
};
