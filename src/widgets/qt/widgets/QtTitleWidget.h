#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "ui/widgets/TitleWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// A caption or value in the kit's colours and fonts, in a frame. It takes no mouse input: clicks go to the widgets
// beneath it. The frame and labels are made without a parent and belong to whatever widget takes the frame.
class QtTitleWidget : public TitleWidget {
public:
    QtTitleWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes, const AssetManager* manager);
    ~QtTitleWidget() override = default;

    // The frame, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setText(const std::string& text) override;

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    QPointer<QLabel> label;
    QPointer<QFrame> frame;
    // Always empty; it keeps the frame's second slot in the error font and colour.
    QPointer<QLabel> errorLabel;
};
