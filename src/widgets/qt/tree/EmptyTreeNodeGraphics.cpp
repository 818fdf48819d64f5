/*
 * Holds the widget through a guarded pointer, so one Qt already destroyed is not deleted again.
 */
#include "widgets/qt/tree/EmptyTreeNodeGraphics.h"

EmptyTreeNodeGraphics::EmptyTreeNodeGraphics(QWidget* widget) : widget(widget) {}

EmptyTreeNodeGraphics::~EmptyTreeNodeGraphics() {
    if (widget && widget->parent() == nullptr) {
        delete widget.data();
    }
}
