/*
 * Clears the margins and spacing that the Qt style would otherwise supply.
 */
#include "widgets/qt/layout/QtHBoxLayoutNM.h"

QtHBoxLayoutNM::QtHBoxLayoutNM(QWidget* parent) : QHBoxLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}
