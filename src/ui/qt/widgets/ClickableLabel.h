#pragma once

#include <functional>

#include "ui/qt/widgets/QtPlainLabel.h"

// A label that tells its owner of a left click. Every press still reaches the label's own handling.
class ClickableLabel : public QtPlainLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);
    ~ClickableLabel() override = default;

    // Empty at first; the owner assigns it.
    std::function<void()> clickCallback;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
