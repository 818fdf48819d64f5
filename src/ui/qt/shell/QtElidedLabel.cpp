/*
 * Keeps the whole text apart from the cut one that QLabel draws. Each new text or resize cuts
 * afresh from the whole, so a label that widens regains what it had lost.
 */
#include "ui/qt/shell/QtElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

QtElidedLabel::QtElidedLabel(int widthCap, QWidget* parent) : QtPlainLabel(parent), widthCap(widthCap) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void QtElidedLabel::setFullText(const QString& text) {
    full = text;
    setToolTip(plainToolTip(text.trimmed()));
    elide();
    updateGeometry();
}

QSize QtElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Measured on the whole text, as the cut one would keep the label from growing back. With a
    // cap of 200, a text needing 260 asks for 200.
    const int wanted = metrics.horizontalAdvance(full) + contentsMargins().left() + contentsMargins().right();
    return {std::min(wanted, widthCap), QLabel::minimumSizeHint().height()};
}

QSize QtElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void QtElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void QtElidedLabel::elide() {
    const QFontMetrics metrics(font());
    // The cap includes the margins: width 300, cap 200 and margins of 2 leave 196.
    const int room = std::min(width(), widthCap) - contentsMargins().left() - contentsMargins().right();
    QLabel::setText(metrics.elidedText(full, Qt::ElideRight, std::max(room, 0)));
}
