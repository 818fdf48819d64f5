/*
 * Stacks widgets without gaps by clearing the Qt style's margins and spacing.
 */
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

QtVBoxLayoutNM::QtVBoxLayoutNM(QWidget* parent) : QVBoxLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}
