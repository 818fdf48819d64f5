#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "ui/IconButtonWidget.h"
#include "ui/WidgetAttributes.h"
#include "ui/qt/widgets/QtMouseEventsFilter.h"
#include "ui/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// A theme picture on a label that acts as a button: the small controls of tree rows, table switches and message
// tiles. Presses, releases and moves on the picture are consumed whether or not a callback is set, and run the
// callbacks only while the button is enabled. The label is made without a parent and belongs to whatever widget
// takes it; the button deletes it only if nothing ever did.
class QtPictureButton : public IconButtonWidget {
public:
    QtPictureButton(const std::string& icon, std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager);
    ~QtPictureButton() override;

    QtPictureButton(const QtPictureButton&) = delete;
    QtPictureButton& operator=(const QtPictureButton&) = delete;

    // The picture label, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    // Shows the named icon (the theme's fall-back for a name it lacks) and remembers the name asked for.
    void setIcon(const std::string& name) override;
    std::string getIcon() override { return iconName; }

    QLabel* label() const { return picture.data(); }

private:
    void handle(const Callback& callback, const char* logLine);

    std::unique_ptr<QtMouseEventsFilter> filter;
    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    std::string iconName;
    QPointer<QLabel> picture;
};
