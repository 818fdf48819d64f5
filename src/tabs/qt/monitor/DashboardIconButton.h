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

// The icon button of the dashboard widgets: a label showing a theme icon on the attributes' backgroundColor, of the
// attributes' size. It consumes every press (a double click's press included), release and move that reaches it,
// so none travels on to the parent, and runs the matching callback only while enabled. Moves reach it while a
// button is held after a press on it. The label belongs to whatever widget takes it as a child.
class DashboardIconButton : public IconButtonWidget {
public:
    DashboardIconButton(const std::string& iconName, std::unique_ptr<WidgetAttributes> attributes,
                        const AssetManager* manager);
    // Detaches the mouse filter, so no event reaches the button after it has gone.
    ~DashboardIconButton() override;

    DashboardIconButton(const DashboardIconButton&) = delete;
    DashboardIconButton& operator=(const DashboardIconButton&) = delete;

    // The label, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setIcon(const std::string& name) override;
    std::string getIcon() override { return iconName; }

    QLabel* label() const { return iconLabel.data(); }

private:
    void run(const Callback& callback) const;

    const AssetManager* manager;
    std::unique_ptr<QtWidgetAttributes> attributes;
    std::string iconName;
    QPointer<QLabel> iconLabel;
    std::unique_ptr<QtMouseEventsFilter> filter;
};
