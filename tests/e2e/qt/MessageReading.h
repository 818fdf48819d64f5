#pragma once

// Reading the studio's message boxes as the user does: what one says, then a click on its OK button.

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <string>

#include "StudioDriving.h"

namespace studio_test {

// A message the studio showed.
struct Told {
    std::string title;
    std::string text;
};

// Waits for the studio's next message box, notes what it says and closes it with a click on its OK button; false when
// none showed or it did not close. A picture of each box is kept among the test's artefacts ("<picture>-N.png").
inline bool readAndClose(Told& told, int timeoutMs = 15000, const std::string& picture = "refusal") {
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }, timeoutMs)) {
        return false;
    }
    told = {box->windowTitle().toStdString(), box->text().toStdString()};
    static int shots = 0;
    QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
    box->grab().save(QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + picture + "-" +
                                            std::to_string(++shots) + ".png"));
    QPointer<QMessageBox> open(box);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok == nullptr) {
        return false;
    }
    click(ok);
    return QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, timeoutMs);
}

} // namespace studio_test
