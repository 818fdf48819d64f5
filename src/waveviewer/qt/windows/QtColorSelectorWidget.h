#pragma once

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/AssetManager.h"
#include "ui/UIShowable.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class QtHBoxLayoutNM;

// A drop-down of theme colours shown as swatches without words; the closed box is filled with the chosen colour.
// The widget is made without a parent and belongs to whatever widget takes it.
class QtColorSelectorWidget : public UIShowable {
public:
    QtColorSelectorWidget(std::unique_ptr<WidgetAttributes> attributes, const AssetManager* assetManager);
    ~QtColorSelectorWidget() override;
    QtColorSelectorWidget(const QtColorSelectorWidget&) = delete;
    QtColorSelectorWidget& operator=(const QtColorSelectorWidget&) = delete;

    // The selector's widget, as a QWidget*; null once it is gone.
    void* getShowable() override;
    // Replaces the entries with one swatch per theme colour name, in order.
    void setColors(const std::vector<std::string>& colors);
    // Fills the closed box with the chosen colour.
    void updateSelectorStyle();

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* assetManager;
    QPointer<QWidget> container;
    QtHBoxLayoutNM* layout;
    QPointer<QComboBox> comboBox;
    std::vector<std::string> colors;
    // Runs after every change of the selection, when set.
    std::function<void()> onChange;
    bool enabled = true;

private:
    QMetaObject::Connection changed_;
};
