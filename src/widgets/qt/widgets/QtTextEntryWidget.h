#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "ui/widgets/TextEntryWidget.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtLineEdit.h"
#include "widgets/qt/widgets/QtWidgetAttributes.h"

class AssetManager;

// The kit's one-line text field, in a frame that always takes exactly the size of its contents. It starts in the
// colours of its attributes; the first enable() or disable() switches it to the theme's field look. The frame is
// made without a parent and belongs to whatever widget takes it; once it is gone the operations do nothing.
class QtTextEntryWidget : public TextEntryWidget {
public:
    QtTextEntryWidget(const std::string& text, std::unique_ptr<WidgetAttributes> attributes,
                      const AssetManager* manager);
    ~QtTextEntryWidget() override = default;

    // The frame, as a QWidget*; null once its Qt parent has destroyed it.
    void* getShowable() override;
    void setText(const std::string& text) override;
    std::string getText() override;
    void enable() override;
    // The field takes no focus and no editing; its text stays readable through getText.
    void disable() override;

    std::unique_ptr<QtWidgetAttributes> attributes;
    const AssetManager* manager;
    QPointer<QtLineEdit> lineEdit;
    QPointer<QFrame> frame;
    // Always empty; it keeps the frame's second slot in the error font and colour.
    QPointer<QLabel> messageLabel;
    bool enabled = true;

private:
    void updateLineStyle();
};
