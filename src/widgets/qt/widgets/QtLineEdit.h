#pragma once

#include <QLineEdit>

#include <functional>

// The kit's single-line edit: tells its owner when the user confirms (Return, Enter) or walks away (Escape, focus
// lost). The key has its normal effect on the text before the owner hears of it.
class QtLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit QtLineEdit(QWidget* parent = nullptr);
    ~QtLineEdit() override = default;

    // Both empty at first; the owner assigns them.
    std::function<void()> cancelCallback;
    std::function<void()> confirmCallback;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
