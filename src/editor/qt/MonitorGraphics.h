#pragma once

#include <functional>
#include <memory>

#include "editor/DesignGraphics.h"
#include "editor/qt/painters/FrameWidgetPainter.h"

class DesignBoardFrame;
class MonitorItemFactory;

// Makes the painter of one dashboard kind over the board, with the asset manager, mPx and the item to draw.
using FramePainterMaker = std::function<std::unique_ptr<FrameWidgetPainter>(
    DesignBoardFrame& board, AssetManager& assetManager, double mPx, const DesignItem& item)>;

// The dashboard kinds' own painters, which the monitor tab supplies. A kind without a maker is drawn as a bare
// frame.
struct MonitorPainterMakers {
    FramePainterMaker digitalMeasurement;
    FramePainterMaker digitalActuator;
    FramePainterMaker analogMeasurement;
    FramePainterMaker analogActuator;
    // Every other type name: the plot.
    FramePainterMaker plot;
};

// The graphics layer of a dashboard tab: a framed painter per widget kind, placed by its centre, and the size of a
// resizable widget taken from its "dim_x" and "dim_y" attributes within its kind's limits.
class MonitorGraphics : public DesignGraphics {
public:
    MonitorGraphics(DesignBoardFrame& board, double* gridStep, AssetManager& assetManager,
                    UIGraphicsAccesoryBuilder& accessoryBuilder, MonitorItemFactory& itemFactory,
                    MonitorPainterMakers makers = {});
    ~MonitorGraphics() override = default;

    WidgetBase* buildWidgetFromItem(DesignItem& item) override;
    void updateWidget(WidgetBase* widget) override;
    void refreshDesign() override {}
    std::unique_ptr<Design> getDesign() override;
    DesignBoard* getBoard() override;
    // The board's canvas as it is laid out now; none before it has a size.
    std::optional<BoardDimensions> getBoardExtent() override;

    void setPainterMakers(MonitorPainterMakers newMakers) { makers = std::move(newMakers); }

private:
    const FramePainterMaker& makerFor(const std::string& typeName) const;

    DesignBoardFrame* frameBoard;
    MonitorPainterMakers makers;
};
