#pragma once

#include <QVBoxLayout>
#include <QWidget>

// A loading page's parts, in the middle of the page: the name, the bar below it, centred, and the step's line.
inline void layOutLoadingPage(QWidget* page, QWidget* name, QWidget* bar, QWidget* step, int mPx) {
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addSpacing(mPx);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addSpacing(mPx / 2);
    layout->addWidget(step);
    layout->addStretch(1);
}
