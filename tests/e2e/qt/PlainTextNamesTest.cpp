#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "app/NavigationService.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/TempDir.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "widgets/qt/table/QtListTableWidget.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace {

namespace fs = std::filesystem;

// Names that a label taking its text for markup would show formatted, or not at all.
const std::string kProject = "<h1><u>Big";
const std::string kSignal = "<i>gain</i>";

// How a label shows a text: in which format, and whether it is drawn as wide as the text as written (a label that
// reads the text as markup draws "Big", large and underlined, or nothing of "<i>").
std::string shownAs(const QLabel* label, const std::string& expected) {
    if (label == nullptr) {
        return "no label";
    }
    if (label->text().toStdString() != expected) {
        return "the text " + label->text().toStdString();
    }
    if (label->textFormat() != Qt::PlainText) {
        return "not as plain text";
    }
    const int written = QFontMetrics(label->font()).horizontalAdvance(QString::fromStdString(expected));
    if (label->sizeHint().width() < written) {
        return "narrower than the text";
    }
    return "as written";
}

// Every label in every window that is not set to show its text as written.
std::vector<std::string> labelsTakingMarkup() {
    std::vector<std::string> found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        std::vector<QLabel*> labels;
        if (auto* self = qobject_cast<QLabel*>(top)) {
            labels.push_back(self);
        }
        for (QLabel* label : top->findChildren<QLabel*>()) {
            labels.push_back(label);
        }
        for (QLabel* label : labels) {
            if (label->textFormat() != Qt::PlainText) {
                found.push_back(std::string(label->metaObject()->className()) + " \"" + label->text().toStdString() +
                                "\" in " + top->metaObject()->className());
            }
        }
    }
    return found;
}

// A project whose folder name and signal look like markup, opened in the running studio: its explorer row, its page
// (title and path row) and its configuration table.
TEST(PlainTextNamesTest, NamesThatLookLikeMarkupShowAsWrittenInTheExplorerTheProjectPageAndTheTables) {
    const ostrel_test::TempDir configHome;
    setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
    // The bus of the process is filled once, by the first studio started in it: the same one unit as the other
    // tests of this program ask for, whichever of them runs first.
    setenv("OSTREL_SIMULATED_UNITS", "1", 1);
    const ostrel_test::TempDir projects;
    const fs::path folder = projects / kProject;
    ostrel_test::writeFile(folder / "configuration" / "c1.yml", "signals:\n  \"" + kSignal + "\": 2\n");
    ostrel_test::writeFile(folder / "build" / "interface.yml", "translators:\n  - name: \"" + kSignal +
                                                                   "\"\n    type: Integer\n    address: 1\n"
                                                                   "    default_value: 1\n    w: true\n"
                                                                   "    public: true\n");
    ostrel_test::writeFile(configHome / "OstrelStudio" / "app_cfg.yml",
                           "projects:\n  - \"" + folder.string() +
                               "\"\ntokenId: \"\"\ndarkMode: false\ndeviceNames:\n  {}\n");

    std::string explorerRow = "not reached";
    std::string title = "not reached";
    std::string pathRow = "not reached";
    std::string signalCell = "not reached";
    std::vector<std::string> markupLabels;
    int step = 0;
    bool reached = false;
    const auto tick = [&](Builder& builder, QtUIBuilder& toolkit) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        const std::vector<std::string> row{"root", "projects", kProject};
        if (explorer.findNodeById(row) == nullptr) {
            return false;
        }
        if (step == 0) {
            step = 1;
            builder.getNavigationService().navigateToPath({"projects", kProject});
            return false;
        }
        if (step == 1) {
            auto* page = dynamic_cast<QtProjectTab*>(
                builder.getNavigationService().getTabCache().get({"projects", kProject}).get());
            if (page == nullptr || !page->title->label->isVisible() || page->pathValue->label->text().isEmpty()) {
                return false;
            }
            explorerRow = shownAs(studio_test::rowName(explorer, row), kProject);
            title = shownAs(page->title->label, kProject);
            pathRow = shownAs(page->pathValue->label, folder.string());
            markupLabels = labelsTakingMarkup();
            step = 2;
            builder.getNavigationService().navigateToPath({"projects", kProject, "configuration", "c1"});
            return false;
        }
        for (QtListTableWidget* table : toolkit.getMainWindow().findChildren<QtListTableWidget*>()) {
            if (!table->isVisible() || table->rows.size() < 2) {
                continue;
            }
            signalCell = "no cell shows the signal";
            for (QLabel* label : table->findChildren<QLabel*>()) {
                if (label->text().toStdString() == kSignal) {
                    signalCell = shownAs(label, kSignal);
                }
            }
            for (const std::string& more : labelsTakingMarkup()) {
                markupLabels.push_back(more);
            }
            return true;
        }
        return false;
    };

    std::string argument = "ostrel-studio";
    char* argv[] = {argument.data(), nullptr};
    const int code = runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        auto* poll = new QTimer(&toolkit.getMainWindow());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, giveUp] {
            QMainWindow& window = toolkit.getMainWindow();
            reached = window.isVisible() && tick(builder, toolkit);
            if (reached || std::chrono::steady_clock::now() >= giveUp) {
                poll->stop();
                QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
                window.grab().save(
                    QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/studio-markup-names.png"));
                window.close();
            }
        });
        poll->start(20);
    });

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(reached) << "stopped at step " << step;
    EXPECT_EQ(explorerRow, "as written");
    EXPECT_EQ(title, "as written");
    EXPECT_EQ(pathRow, "as written");
    EXPECT_EQ(signalCell, "as written");
    EXPECT_EQ(markupLabels, std::vector<std::string>{});
}

} // namespace
