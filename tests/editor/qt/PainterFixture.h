#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QPen>

#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "editor/qt/painters/PainterTheme.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

namespace painter_test {

// The light theme, loaded once for the whole program, as the studio loads it.
inline QtAssetManager& theme() {
    static QtAssetManager* manager = [] {
        auto* loaded = new QtAssetManager();
        AssetsLoader("light").loadAssets(loaded);
        return loaded;
    }();
    return *manager;
}

inline QColor color(const std::string& name) {
    return themeColor(theme(), name);
}

// The four quarter turns, by name for the traces.
struct Turn {
    const char* name;
    std::complex<double> orientation;
};
inline const Turn kTurns[] = {
    {"1+0i", {1.0, 0.0}}, {"0+1i", {0.0, 1.0}}, {"-1+0i", {-1.0, 0.0}}, {"0-1i", {0.0, -1.0}}};

// Records what a painter hands on to its widget.
class RecordingWidget : public WidgetEventsController<WidgetPainter*> {
public:
    void receiveEvent(WidgetPainter* source, WidgetEvent event) override {
        sources.push_back(source);
        events.push_back(event);
    }
    std::vector<WidgetPainter*> sources;
    std::vector<WidgetEvent> events;
};

// A scene, the circuit catalogue and a factory to make items of it, and the painters made on the scene.
class PainterTest : public testing::Test {
protected:
    std::unique_ptr<DesignItem> make(CircuitItemsSpec::ID kind) {
        auto made = factory.createItem(static_cast<unsigned>(kind));
        EXPECT_NE(made, nullptr);
        return made;
    }

    // A painter of the item's kind drawing `drawn` (which must outlive it) at mPx, painted once.
    template <typename Painter> std::unique_ptr<Painter> paintWith(DesignItem& drawn, double mPx = 8.0) {
        auto painter = std::make_unique<Painter>(scene, theme(), mPx);
        painter->setItem(&drawn);
        painter->paint();
        return painter;
    }

    static QPen penOf(const QGraphicsItem* shape) {
        if (const auto* line = dynamic_cast<const QGraphicsLineItem*>(shape)) {
            return line->pen();
        }
        return dynamic_cast<const QAbstractGraphicsShapeItem*>(shape)->pen();
    }

    QGraphicsScene scene;
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
};

} // namespace painter_test
