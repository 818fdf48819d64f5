#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "ui/widgets/TextButtonWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtMouseEventsFilter.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// A text label that acts as a push button, in a frame. Presses and releases of the left and right buttons are
// consumed whether or not a callback is set, and run the callbacks only while the button is enabled; moves pass
// through. The frame and labels are made without a parent and belong to whatever widget takes the frame.
class QtTextButtonWidget : public TextButtonWidget {
public:
    // A `wrapping` face breaks its text into as many lines as the width it gets needs (see QtWrappingLabel), for a
    // message of any length; its attributes should then fix no width.
    QtTextButtonWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes,
                       const AssetManager* manager, bool wrapping = false);
    // Detaches the mouse filter, so no event reaches the button after it has gone; the widgets stay with their
    // parent.
    ~QtTextButtonWidget() override;

    // The frame, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setText(const std::string& text) override;
    // The face in the attributes' field and foreground colours.
    void enable() override;
    // The face in the theme's disabled button colours.
    void disable() override;

    // Recolours the face with two theme colour names; leaves the enabled flag alone.
    void buttonStyle(const std::string& backgroundColourName, const std::string& textColourName);
    // Recolours the face with two colour texts.
    void buttonStyleQt(const QString& background, const QString& textColour);

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    std::unique_ptr<QtMouseEventsFilter> filter;
    QPointer<QLabel> label;
    QPointer<QFrame> frame;
    // Always empty; it keeps the frame's second slot in the error font and colour.
    QPointer<QLabel> errorLabel;

private:
    void handle(const Callback& callback, const char* logLine);
};
