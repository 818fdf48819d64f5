#pragma once

#include <QVBoxLayout>

// A vertical box that stacks its widgets edge to edge: no margins, no spacing.
class QtVBoxLayoutNM : public QVBoxLayout {
    Q_OBJECT

public:
    // Installs itself on parent when parent is not null.
    explicit QtVBoxLayoutNM(QWidget* parent = nullptr);
};
