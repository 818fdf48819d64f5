#include "widgets/qt/widgets/QtWrappingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Wider than any screen, within what a layout can measure.
constexpr qreal kUnbounded = 1e6;

QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The label's text as a layout takes it: a layout breaks a line at a line separator, but draws a new line as nothing.
QString linesOf(QString text) {
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Lays the text out in lines of that width; returns the height they take.
qreal layOut(QTextLayout& layout, qreal width) {
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

QtWrappingLabel::QtWrappingLabel(QWidget* parent) : QtPlainLabel(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize QtWrappingLabel::chrome() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int QtWrappingLabel::textHeight(int textWidth) const {
    QTextLayout layout(linesOf(text()), font());
    return static_cast<int>(std::ceil(layOut(layout, std::max(textWidth, 1))));
}

int QtWrappingLabel::oneLineWidth() const {
    if (text().isEmpty()) {
        return 0;
    }
    // As the layout that draws the text measures it: the font's advance can fall short of that by a fraction of a
    // pixel, which would break the last word off at the very width asked for. Its widest line, where it has several.
    QTextLayout layout(linesOf(text()), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Laid out at once: a line left without a width is laid out at none when the next one is made.
        line.setLineWidth(kUnbounded);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(widest));
}

QSize QtWrappingLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int oneLine = oneLineWidth();
    return QSize(oneLine, std::max(textHeight(std::max(oneLine, 1)), metrics.height())) + chrome();
}

QSize QtWrappingLabel::minimumSizeHint() const {
    // A few characters wide: a narrow column takes more lines, never a cut. Until a layout has given it a width, the
    // one its text asks for.
    const QFontMetrics metrics(font());
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : sizeHint().width();
    return QSize(metrics.averageCharWidth() * 8 + chrome().width(), heightForWidth(width));
}

int QtWrappingLabel::heightForWidth(int width) const {
    const QSize room = chrome();
    return std::max(textHeight(width - room.width()), QFontMetrics(font()).height()) + room.height();
}

void QtWrappingLabel::paintEvent(QPaintEvent* event) {
    // The frame and the style sheet's background, without the label's own one-line text.
    QFrame::paintEvent(event);
    const QRect area = contentsRect();
    QTextLayout layout(linesOf(text()), font());
    const qreal height = layOut(layout, area.width());
    // Centred in a taller box, as the label's other texts are.
    const qreal top = area.top() + std::max<qreal>(0, (area.height() - height) / 2);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

void QtWrappingLabel::resizeEvent(QResizeEvent* event) {
    QtPlainLabel::resizeEvent(event);
    // Another width may take another number of lines: the minimum height follows.
    if (heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width())) {
        updateGeometry();
    }
}

void QtWrappingLabel::changeEvent(QEvent* event) {
    QtPlainLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
    }
}
