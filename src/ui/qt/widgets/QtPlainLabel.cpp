#include "ui/qt/widgets/QtPlainLabel.h"

#include <QTextDocument>

QtPlainLabel::QtPlainLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QtPlainLabel::QtPlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString plainToolTip(const QString& text) {
    // Only a text the tool tip would take for markup is escaped, so that every other one stays as it is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
