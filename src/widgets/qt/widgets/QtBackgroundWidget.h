#pragma once

#include <QWidget>

#include <functional>

// A background that reports a context-menu request nobody above it handled, and never passes one further up.
class QtBackgroundWidget : public QWidget {
    Q_OBJECT

public:
    explicit QtBackgroundWidget(QWidget* parent = nullptr);
    ~QtBackgroundWidget() override = default;

    // Empty at first; the owner assigns it.
    std::function<void()> contextMenuCallback;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
