#pragma once

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

// The tool tip as the user sees it: the label on the screen and what the screen shows there.
namespace shown_tool_tip {

// The tool tip on the screen, or null.
inline QLabel* tip() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(top);
        if (label != nullptr && label->isVisible() && std::string(label->metaObject()->className()) == "QTipLabel") {
            return label;
        }
    }
    return nullptr;
}

// What the tool tip reads: the toolkit draws a text it takes for markup as formatted text. Empty without a tip.
inline std::string text() {
    QLabel* shown = tip();
    if (shown == nullptr) {
        return {};
    }
    if (shown->textFormat() == Qt::PlainText ||
        (shown->textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown->text()))) {
        return shown->text().toStdString();
    }
    QTextDocument document;
    document.setHtml(shown->text());
    return document.toPlainText().toStdString();
}

// What the window system shows where the tip is. A grab of the widget would paint it afresh into an image of its
// own, where a transparent background stays transparent; on the screen it is drawn black.
inline QImage onScreen(const QWidget& shown) {
    QScreen* screen = shown.screen() != nullptr ? shown.screen() : QGuiApplication::primaryScreen();
    const QRect area = shown.frameGeometry();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The contrast ratio of two colours as accessibility guidelines define it: 1 for the same, 21 for black on white.
inline double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb rgb) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the tip reads as text on the screen:
// - it paints itself opaque: a window drawn with a transparent background is black (or shows what lay beneath it)
//   on a screen without a compositor;
// - the screen shows what it paints (so the check waits for the window system to show it);
// - on its background (its most common colour, most of it) there are strokes of text in a strong contrast to it: 7:1
//   at their core, and enough pixels of at least 4.5:1 to make letters. Dark grey or red on black is too faint.
inline bool readsAsText(QWidget& shown) {
    const QImage painted = shown.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage seen = onScreen(shown).convertToFormat(QImage::Format_ARGB32);
    if (painted.isNull() || painted.size() != seen.size()) {
        return false;
    }
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    std::map<QRgb, int> counts;
    int alike = 0;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (qAlpha(painted.pixel(x, y)) < 255) {
                return false;
            }
            alike += near(painted.pixel(x, y), seen.pixel(x, y)) ? 1 : 0;
            ++counts[seen.pixel(x, y) | 0xFF000000u];
        }
    }
    const int area = seen.width() * seen.height();
    if (area == 0 || alike < area * 98 / 100) {
        return false;
    }
    const auto background = *std::max_element(counts.begin(), counts.end(),
                                              [](const auto& a, const auto& b) { return a.second < b.second; });
    double strongest = 1.0;
    int strokes = 0;
    for (const auto& [colour, count] : counts) {
        const double ratio = contrast(colour, background.first);
        strongest = std::max(strongest, ratio);
        if (ratio >= 4.5) {
            strokes += count;
        }
    }
    return background.second * 2 >= area && strongest >= 7.0 && strokes >= 20;
}

} // namespace shown_tool_tip
