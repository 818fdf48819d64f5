#pragma once

#include "editor/EventPublishers.h"
#include "model/items/Position.h"
#include "ui/UIShowable.h"

// The visible area of a board, in design units.
struct BoardDimensions {
    double width = 0.0;
    double height = 0.0;

    bool operator==(const BoardDimensions&) const = default;
};

// The surface that shows a design's widgets and turns the background's mouse input into board events, which it
// publishes to one receiver (the graphics layer). One design unit is mPx pixels of the board at zoom 1.
class DesignBoard : public UIShowable, public BoardEventsPublisher {
public:
    ~DesignBoard() override = default;

    // The mouse cursor's position now (not an event's), in design units.
    virtual Position<double> getCursorPosition() = 0;
    virtual double getZoom() = 0;
    // Centres the view on the design point at about the given zoom. A zoom that is not a positive finite number
    // keeps the current zoom.
    virtual void centerAt(double x, double y, double zoom) = 0;
    // Shows or moves the rubber band between two opposite corners, in design units.
    virtual void drawRectangle(Position<double> a, Position<double> b) = 0;
    virtual void clearRectangle() = 0;
    // Shows the eight resize markers around the box of that centre and size, in design units.
    virtual void showResizeMarkers(Position<double> centre, double width, double height) = 0;
    virtual void hideResizeMarkers() = 0;
    virtual BoardDimensions getDimensions() = 0;
    virtual void setPlaceCursor() = 0;
    virtual void setNormalCursor() = 0;
};
