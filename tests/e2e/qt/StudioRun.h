#pragma once

// The whole studio for an end-to-end test: started through the program's own entry path, driven once its window
// shows, and closed as the user closes it; and pictures of what it showed, kept among the test's artefacts.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "StudioDriving.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/qt/ListedProjects.h"
#include "support/qt/WindowTicks.h"

namespace studio_test {

// Runs the studio, calls `drive` as soon as its event loop runs, closes its window once `drive` returns, and gives
// the program's exit code.
inline int runStudioUntil(const std::function<void(Builder&, QtUIBuilder&)>& drive) {
    std::string argument = "ostrel-studio";
    char* argv[] = {argument.data(), nullptr};
    return runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        QTimer::singleShot(0, &toolkit.getMainWindow(), [&] {
            drive(builder, toolkit);
            toolkit.getMainWindow().close();
        });
    });
}

// Whether the projects the settings list have opened and their rows show in the explorer.
inline bool listedProjectsShown(Builder& builder, QtUIBuilder& toolkit) {
    if (!ostrel_test::listedProjectsOpen(builder)) {
        return false;
    }
    for (const std::string& name : builder.getProjectService().getProjectNames()) {
        QLabel* row = rowName(toolkit.getExplorerTree(), {"root", "projects", name});
        if (row == nullptr || !row->isVisible()) {
            return false;
        }
    }
    return true;
}

// Runs the studio, drives it with `steps` once its window shows at 1600 x 1000 (or as much as the screen has room
// for), then closes it, and gives the program's exit code. A message the steps left open is closed first: it would
// hold the window's close up.
inline int runStudioDriven(const std::function<void(Builder&, QtUIBuilder&)>& steps) {
    return runStudioUntil([&](Builder& builder, QtUIBuilder& toolkit) {
        QMainWindow& window = toolkit.getMainWindow();
        fitToScreen(window, QSize(1600, 1000));
        // The projects the settings list open beside the window: the steps start once they have, their rows standing
        // in the explorer as the user sees them.
        if (QTest::qWaitFor([&] { return window.isVisible() && listedProjectsShown(builder, toolkit); },
                            kDrivingTimeoutMs) &&
            window_ticks::waitForPicture(window)) {
            steps(builder, toolkit);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible()) {
                top->close();
            }
        }
    });
}

// Saves a picture of a widget among the test's artefacts, for a look at what the user was shown.
inline void keepPicture(QWidget& widget, const std::string& name) {
    QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
    widget.grab().save(QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + name + ".png"));
}

} // namespace studio_test
