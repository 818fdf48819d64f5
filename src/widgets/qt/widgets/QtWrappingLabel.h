#pragma once

#include <QString>

#include "widgets/qt/widgets/QtPlainLabel.h"

// A label for a message of any length in a column of any width: its text (plain; a new line starts a line) breaks
// between words and, where one word is wider than the line, such as a long path, inside it, so that every character
// shows within the width the layout gives it. It asks for the width of its widest line unbroken and takes the height
// its lines need at the width it gets. Its minimum height is that of its lines at the width it has, so that a window,
// which grows to its layout's minimum size but not to a height for its width, grows to show every line instead of
// widening.
class QtWrappingLabel : public QtPlainLabel {
public:
    explicit QtWrappingLabel(QWidget* parent = nullptr);
    ~QtWrappingLabel() override = default;

    QtWrappingLabel(const QtWrappingLabel&) = delete;
    QtWrappingLabel& operator=(const QtWrappingLabel&) = delete;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The height the text's lines take at that width of text, without margins.
    int textHeight(int textWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The width the text takes on one line, without margins.
    int oneLineWidth() const;
    // The horizontal and vertical room the contents margins and the frame take.
    QSize chrome() const;
};
