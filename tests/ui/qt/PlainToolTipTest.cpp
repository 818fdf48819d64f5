#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <string>
#include <vector>

#include "ui/qt/shell/QtElidedLabel.h"

namespace {

// What the shown tool tip reads: the toolkit draws a text it takes for markup as formatted text.
std::string shownToolTip() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(top);
        if (tip == nullptr || !tip->isVisible() || std::string(tip->metaObject()->className()) != "QTipLabel") {
            continue;
        }
        if (tip->textFormat() == Qt::PlainText ||
            (tip->textFormat() == Qt::AutoText && !Qt::mightBeRichText(tip->text()))) {
            return tip->text().toStdString();
        }
        QTextDocument document;
        document.setHtml(tip->text());
        return document.toPlainText().toStdString();
    }
    return "no tool tip";
}

// The control bar's error line keeps its whole text in its tool tip: shown on hover, it reads as written.
TEST(PlainToolTipTest, ACutLabelsToolTipReadsItsTextAsWritten) {
    QtElidedLabel label(200);
    label.resize(200, 30);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const std::vector<std::string> texts{"<b>boot</b> failed", "<h1><u>Big", "a < b && c > d", "no markup at all"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        QToolTip::hideText();
        label.setFullText(QString::fromStdString(text));
        const QPoint at = label.rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, label.mapToGlobal(at));
        QApplication::sendEvent(&label, &hover);
        ASSERT_TRUE(QTest::qWaitFor([] { return shownToolTip() != "no tool tip"; }));
        EXPECT_EQ(shownToolTip(), text);
    }
    QToolTip::hideText();
}

} // namespace
