#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <string>

class AssetManager;

// What a log tab shows while its waves are made, after the file was read: the log's name over a bar and a line that
// names the step under way ("Building the levels of detail", then "Drawing the waves") and how far it has got. It
// looks like the page shown while the file is read, so that the steps follow on one another in one place.
class LogLoadingPage : public QWidget {
public:
    static constexpr int kBarSteps = 1000;

    LogLoadingPage(const std::string& name, AssetManager* assetManager);

    // The step under way, and the share of the whole work done (0 to 1), painted at once when what shows changes. The
    // bar never moves back.
    void showStep(const std::string& step, double fraction);
    // The same, the step followed by the share the bar shows, as "Building the levels of detail: 72 %": the line and
    // the bar tell the same progress.
    void showShare(const std::string& step, double fraction);

    QPointer<QLabel> nameLabel;
    QPointer<QLabel> stepLabel;
    QPointer<QProgressBar> bar;

private:
    void moveBar(double fraction);
    void showLine(const std::string& step);
};
