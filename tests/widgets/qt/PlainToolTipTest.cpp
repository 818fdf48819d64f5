#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <string>
#include <vector>

#include "widgets/qt/ShownToolTip.h"
#include "widgets/qt/widgets/QtElidedLabel.h"

namespace {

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
        ASSERT_TRUE(QTest::qWaitFor([] { return shown_tool_tip::tip() != nullptr; }));
        EXPECT_EQ(shown_tool_tip::text(), text);
    }
    QToolTip::hideText();
}

} // namespace
