/*
 * Labels a port, for example "X : 3", or "X : Disabled" for "-1".
 */
#include "editor/qt/painters/IOPortPainter.h"

std::string IOPortPainter::getName() {
    const std::string& port = item->attributes["Port"];
    return item->spec.shortName + " : " + (port == "-1" ? std::string("Disabled") : port);
}
