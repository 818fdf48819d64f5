#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "dashboard/SingleSignalWidget.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"

class AssetManager;

// What the four small dashboard widgets share: the asset manager, a fixed 30 x 10 mPx transparent container, and
// the signal's name label at (1, 2) mPx. Each widget lays out its own parts in the container by hand; the stacking
// order follows the order in which they are parented, so the name label is parented by the widget itself
// (placeNameLabel) once the parts beneath it are in.
class DashboardSignalWidget : public SingleSignalWidget {
public:
    ~DashboardSignalWidget() override;

    DashboardSignalWidget(const DashboardSignalWidget&) = delete;
    DashboardSignalWidget& operator=(const DashboardSignalWidget&) = delete;

    // The container, as a QWidget*; whoever embeds it becomes its owner. Null once its Qt parent destroyed it.
    void* getShowable() override;
    // Stores the name and fits the name label to it.
    void setSignalName(std::string name) override;

    QWidget* container() const { return root.data(); }
    QLabel* nameLabel() const { return name.data(); }

protected:
    explicit DashboardSignalWidget(AssetManager& manager);

    // "background-color: transparent; color: <text>;" for the widget and those inside it, but for no window shown for
    // them (see insideWindowStyle): the look of the name and value texts.
    QString textStyle() const;
    double mPx() const;
    // A plain label of the given look, child of the container, at (x, y) pixels, shown.
    QLabel* addBar(int x, int y, int width, int height, const std::string& colourName);
    // A size x size mPx icon button on a transparent background showing icon, its label a child of the container
    // at (x, y) pixels, shown.
    std::unique_ptr<QtIconButtonWidget> addIconButton(int x, int y, float size, const std::string& icon);
    // Parents the name label to the container at (1, 2) mPx and shows it.
    void placeNameLabel();

    AssetManager& manager;
    QPointer<QWidget> root;
    QPointer<QLabel> name;
};
