#pragma once

#include <QHBoxLayout>

// A horizontal box that lines its widgets up edge to edge: no margins, no spacing.
class QtHBoxLayoutNM : public QHBoxLayout {
    Q_OBJECT

public:
    // Installs itself on parent when parent is not null.
    explicit QtHBoxLayoutNM(QWidget* parent = nullptr);
};
