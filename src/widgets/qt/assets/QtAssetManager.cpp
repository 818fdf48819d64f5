#include "widgets/qt/assets/QtAssetManager.h"

#include <QFont>
#include <QFontMetrics>
#include <QTimer>

#include <ostream>
#include <utility>

#include "core/Logger.h"

namespace {

int measureLayoutUnit() {
    QFont font;
    font.setPointSizeF(10.0);
    font.setWeight(static_cast<QFont::Weight>(500));
    font.setStyle(QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QRect zero = QFontMetrics(font).boundingRect(QChar('0'));
    return zero.right() - zero.left() + 1;
}

template <typename Asset> Asset* lookUp(const std::map<std::string, Asset*>& table, const std::string& name) {
    if (auto found = table.find(name); found != table.end()) {
        return found->second;
    }
    return table.empty() ? nullptr : table.begin()->second;
}

template <typename Asset, typename Base>
Asset* keep(std::vector<std::unique_ptr<Base>>& owned, std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    owned.push_back(std::move(asset));
    return raw;
}

} // namespace

QtAssetManager::QtAssetManager() : mPx(measureLayoutUnit()) {
    ostrel::log << ostrel::DEBUG << "px_0_meas: " << mPx << std::endl;
}

QtAssetManager::~QtAssetManager() = default;

void QtAssetManager::loadIcon(const std::string& name, const std::string& path, double scale) {
    // Built before the table is touched, so that a picture that fails to load leaves the old entry in place.
    auto icon = std::make_unique<QtIconAsset>(path, static_cast<int>(mPx * scale));
    icons[name] = keep(ownedIcons, std::move(icon));
}

void QtAssetManager::loadFont(const std::string& name, const std::string& family, int size, int weight, bool italic) {
    fonts[name] = keep(ownedFonts, std::make_unique<QtFontAsset>(family, static_cast<double>(size), weight, italic));
}

void QtAssetManager::loadColor(const std::string& name, const std::string& value) {
    colors[name] = keep(ownedColors, std::make_unique<QtColorAsset>(value));
}

IconAsset* QtAssetManager::getIcon(const std::string& name) const {
    return lookUp(icons, name);
}

FontAsset* QtAssetManager::getFont(const std::string& name) const {
    return lookUp(fonts, name);
}

ColorAsset* QtAssetManager::getColor(const std::string& name) const {
    return lookUp(colors, name);
}

void QtAssetManager::executeAfter(int milliseconds, std::weak_ptr<void> owner, std::function<void()> function) const {
    // No receiver object: the call runs on this thread's event loop (the GUI thread's), once, and is dropped if
    // its owner has gone by then. Qt picks a precise timer below two seconds and a coarse one from there on.
    QTimer::singleShot(milliseconds, [owner = std::move(owner), function = std::move(function)] {
        if (auto alive = owner.lock()) {
            function();
        }
    });
}
