/*
 * Checks the kit's layout helpers on real child widgets. The children have fixed sizes, so each
 * expected position can be worked out by hand once the layout has run. The menu test first shows
 * that a request climbs from a plain widget to its parent, then that the background widget in the
 * same place stops it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "widgets/qt/layout/QtCenteredWidget.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"
#include "widgets/qt/widgets/QtBackgroundWidget.h"

namespace {

// No parent yet: the layout or wrapper that receives the box takes it over.
QWidget* fixedBox(int width, int height) {
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

TEST(QtBoxLayoutsNM, StackWidgetsEdgeToEdge) {
    QWidget column;
    auto* vertical = new QtVBoxLayoutNM(&column);
    EXPECT_EQ(column.layout(), vertical);
    QWidget* top = fixedBox(40, 10);
    QWidget* bottom = fixedBox(40, 15);
    vertical->addWidget(top);
    vertical->addWidget(bottom);
    column.show();
    // Runs the pending layout pass now, before geometry is read. The second box starts at 10, the
    // first one's height, and the hint is 10 + 15 = 25, so no margin or spacing is added.
    vertical->activate();
    EXPECT_EQ(top->geometry().top(), 0);
    EXPECT_EQ(bottom->geometry().top(), 10);
    EXPECT_EQ(column.sizeHint().height(), 25);

    QWidget row;
    auto* horizontal = new QtHBoxLayoutNM(&row);
    EXPECT_EQ(row.layout(), horizontal);
    QWidget* left = fixedBox(30, 8);
    QWidget* right = fixedBox(20, 8);
    horizontal->addWidget(left);
    horizontal->addWidget(right);
    row.show();
    horizontal->activate();
    EXPECT_EQ(left->geometry().left(), 0);
    EXPECT_EQ(right->geometry().left(), 30);
    EXPECT_EQ(row.sizeHint().width(), 50);

    // Without a parent the layout waits for one.
    auto loose = std::make_unique<QtVBoxLayoutNM>(nullptr);
    EXPECT_EQ(loose->parentWidget(), nullptr);
    EXPECT_EQ(loose->spacing(), 0);
    EXPECT_EQ(loose->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(QtCenteredWidget, KeepsItsChildCentredAtItsOwnWidth) {
    QWidget* child = fixedBox(50, 20);
    QtCenteredWidget centred(child);
    EXPECT_EQ(centred.parent(), nullptr);
    EXPECT_EQ(child->parentWidget(), &centred);
    // The showable travels as void*, so it must hold the QWidget address: readers cast it straight
    // back to QWidget*.
    EXPECT_EQ(centred.getShowable(), static_cast<void*>(static_cast<QWidget*>(&centred)));
    centred.resize(300, 20);
    centred.show();
    // (300 - 50) / 2 = 125 pixels are left on either side of the child.
    centred.layout->activate();
    EXPECT_EQ(child->geometry(), QRect(125, 0, 50, 20));
}

// Notes the context-menu requests that climb up to it.
class MenuParent : public QWidget {
public:
    int requests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++requests;
        event->accept();
    }
};

// sendEvent delivers at once, and Qt passes a context-menu request on to the parent as long as the
// receiver leaves it ignored.
void requestMenu(QWidget* target) {
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &request);
}

TEST(QtBackgroundWidget, ReportsAMenuRequestAndStopsIt) {
    MenuParent parent;
    // A plain widget hands the request on to its parent: the behaviour the background stops.
    auto* plain = new QWidget(&parent);
    requestMenu(plain);
    ASSERT_EQ(parent.requests, 1);

    auto* background = new QtBackgroundWidget(&parent);
    requestMenu(background); // no callback yet: swallowed all the same
    EXPECT_EQ(parent.requests, 1);

    int reported = 0;
    background->contextMenuCallback = [&reported] { ++reported; };
    requestMenu(background);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(parent.requests, 1);
}

} // namespace
