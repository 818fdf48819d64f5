#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "ui/widgets/IconButtonWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtMouseEventsFilter.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// A theme icon that acts as a button. Presses, releases and moves (while a mouse button is held) are consumed
// whether or not a callback is set, and run the callbacks only while the button is enabled; the look never changes
// with the enabled state. The label is made without a parent and belongs to whatever widget takes it.
class QtIconButtonWidget : public IconButtonWidget {
public:
    QtIconButtonWidget(const std::string& iconName, std::unique_ptr<WidgetAttributes> attributes,
                       const AssetManager* manager);
    // The filter goes with the button, so no event reaches the button after it has gone; the label stays with its
    // parent.
    ~QtIconButtonWidget() override;

    // The picture label, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    // Shows the named icon, or the theme's stand-in for a name it lacks.
    void setIcon(const std::string& name) override;
    // The name last passed to setIcon, also when the theme stood in for it.
    std::string getIcon() override;

    std::unique_ptr<QtMouseEventsFilter> filter;
    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    std::string iconName;
    QPointer<QLabel> label;

private:
    void handle(const Callback& callback, const char* logLine);
};
