#include <gtest/gtest.h>

#include <QFont>
#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/qt/PainterFixture.h"
#include "editor/qt/painters/GlyphOutlines.h"
#include "editor/qt/painters/PainterTheme.h"
#include "editor/qt/painters/SchematicTextItem.h"

namespace {

// Equal but for rounding in the last bits of coordinates of the size of the rectangles.
void expectSameRect(const QRectF& kept, const QRectF& toolkit) {
    const double tolerance = 1e-9 * std::max({1.0, std::abs(toolkit.left()), std::abs(toolkit.right()),
                                              std::abs(toolkit.top()), std::abs(toolkit.bottom())});
    EXPECT_EQ(kept.isNull(), toolkit.isNull()) << "kept " << kept.width() << " toolkit " << toolkit.width();
    EXPECT_NEAR(kept.left(), toolkit.left(), tolerance);
    EXPECT_NEAR(kept.top(), toolkit.top(), tolerance);
    EXPECT_NEAR(kept.right(), toolkit.right(), tolerance);
    EXPECT_NEAR(kept.bottom(), toolkit.bottom(), tolerance);
}

QPen penOf(double width, Qt::PenJoinStyle join, Qt::PenCapStyle cap, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen = painting::roundPen(Qt::black, width);
    pen.setJoinStyle(join);
    pen.setCapStyle(cap);
    pen.setStyle(style);
    return pen;
}

// A text put together from kept glyphs has the toolkit's outline for it, element by element, and with any pen the
// bounds a path item of the toolkit's outline has: names and values of every kind, letters that kern or join,
// letters from other fonts, spaces, and texts the glyphs do not stand for, at several layout units.
TEST(GlyphOutlinesTest, KeptGlyphsGiveTheToolkitsOutlineAndBounds) {
    const char* const texts[] = {"R1",
                                 "C4999",
                                 "Wire1234",
                                 "GND17",
                                 "4k7",
                                 "100 \xC2\xB5"
                                 "F",
                                 "\xCE\xA9",
                                 "AV To fi ffl",
                                 "a  b",
                                 " ",
                                 "",
                                 "x\ny",
                                 "-"};
    const double units[] = {2.5, 8.0, static_cast<double>(painter_test::theme().getmPx()), 13.0};
    const QPen pens[] = {painting::roundPen(Qt::black, 2),      painting::roundPen(Qt::black, 4),
                         penOf(3, Qt::MiterJoin, Qt::FlatCap),  penOf(2, Qt::BevelJoin, Qt::SquareCap),
                         penOf(0, Qt::RoundJoin, Qt::RoundCap), penOf(2, Qt::RoundJoin, Qt::RoundCap, Qt::NoPen)};
    for (double mPx : units) {
        const QFont font = painting::schematicFont(mPx);
        for (const char* text : texts) {
            SCOPED_TRACE("\"" + std::string(text) + "\" at " + std::to_string(mPx));
            QPainterPath toolkit;
            toolkit.addText(0, 0, font, QString::fromUtf8(text));
            const painting::TextOutline kept = painting::outlineText(text, font);
            ASSERT_EQ(kept.path.elementCount(), toolkit.elementCount());
            EXPECT_EQ(kept.path.fillRule(), toolkit.fillRule());
            // The toolkit's comparison allows rounding of a millionth of a millionth of the path's size.
            EXPECT_TRUE(kept.path == toolkit);
            for (const QPen& pen : pens) {
                SCOPED_TRACE("pen width " + std::to_string(pen.widthF()) + " style " + std::to_string(pen.style()));
                QGraphicsPathItem item(toolkit);
                item.setPen(pen);
                expectSameRect(painting::strokedBounds(kept, pen), item.boundingRect());
            }
        }
    }
    // A plain name is made of kept glyphs; an underlined one keeps the toolkit's own outline.
    const QFont font = painting::schematicFont(8.0);
    EXPECT_EQ(painting::outlineText("R17", font).glyphs.size(), 3u);
    QFont underlined = font;
    underlined.setUnderline(true);
    QPainterPath toolkit;
    toolkit.addText(0, 0, underlined, QStringLiteral("R17"));
    const painting::TextOutline kept = painting::outlineText("R17", underlined);
    EXPECT_TRUE(kept.glyphs.empty());
    EXPECT_EQ(kept.path, toolkit);
}

// A schematic text's bounds follow its pen as the toolkit's path item's do, and its outline is the text's.
TEST(GlyphOutlinesTest, TextItemBoundsFollowItsPen) {
    const double mPx = static_cast<double>(painter_test::theme().getmPx());
    SchematicTextItem text("Wire4711", mPx);
    QGraphicsPathItem plain(painting::textPath("Wire4711", mPx));
    QPainterPath toolkit;
    toolkit.addText(0, 0, painting::schematicFont(mPx), QStringLiteral("Wire4711"));
    EXPECT_TRUE(text.path() == toolkit);
    const QPen steps[] = {painting::roundPen(Qt::black, 2),
                          painting::roundPen(Qt::red, 6),
                          penOf(6, Qt::MiterJoin, Qt::FlatCap),
                          penOf(0, Qt::RoundJoin, Qt::RoundCap),
                          penOf(2, Qt::RoundJoin, Qt::RoundCap, Qt::NoPen),
                          painting::roundPen(Qt::black, 2)};
    for (const QPen& pen : steps) {
        SCOPED_TRACE("pen width " + std::to_string(pen.widthF()));
        text.setPen(pen);
        plain.setPen(pen);
        expectSameRect(text.boundingRect(), plain.boundingRect());
        // Asked again, unchanged.
        expectSameRect(text.boundingRect(), plain.boundingRect());
    }
}

} // namespace
