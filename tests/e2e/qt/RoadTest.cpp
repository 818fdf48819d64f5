#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StudioDriving.h"
#include "app/qt/Builder.h"
#include "app/qt/QtUIBuilder.h"
#include "app/qt/StudioMain.h"
#include "support/LocalBuildService.h"
#include "support/TempDir.h"
#include "ui/qt/dialogs/QtProjectCreateWindow.h"
#include "ui/qt/shell/QtWelcomeTab.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace studio_test;

constexpr int kStepTimeoutMs = 15000;

// One user's road through the running studio: from a new project to a value read off a recorded log. Each step
// drives the widgets through the window and waits for what the user would see next.
class Road {
public:
    Road(Builder& builder, QtUIBuilder& toolkit, ostrel_test::LocalBuildService& service, const fs::path& projects)
        : builder(builder), toolkit(toolkit), service(service), projects(projects), window(toolkit.getMainWindow()) {}

    void createProject();

    // Messages the studio showed the user on the way, as "title: text".
    std::vector<std::string> messages;
    std::vector<std::string> screenshots;

    // Closes every message box the studio shows, noting what it said, so that the road goes on and the test
    // reports what the user was told.
    void watchMessages() {
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, watch, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box != nullptr && box->isVisible()) {
                    messages.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
                    box->close();
                }
            }
        });
        watch->start(50);
    }

private:
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = kStepTimeoutMs) {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    void shot(const std::string& name) {
        QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
        const std::string file = std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + name;
        window.grab().save(QString::fromStdString(file));
        screenshots.push_back(file);
    }

    // Runs `inDialog` once the event loop turns again: for the steps a modal window takes, whose opening click
    // returns only when the window has closed.
    static void meanwhile(std::function<void()> inDialog) { QTimer::singleShot(0, std::move(inDialog)); }

    Builder& builder;
    QtUIBuilder& toolkit;
    ostrel_test::LocalBuildService& service;
    fs::path projects;
    QMainWindow& window;
};

void Road::createProject() {
    auto* welcome = dynamic_cast<QtWelcomeTab*>(builder.getWelcomeTab().get());
    ASSERT_NE(welcome, nullptr);
    auto* create = static_cast<QWidget*>(welcome->createButton->getShowable());
    ASSERT_TRUE(waitFor([&] { return create->isVisible(); }));

    bool filled = false;
    meanwhile([&] {
        QtProjectCreateWindow* dialog = nullptr;
        if (!waitFor([&] { return (dialog = shown<QtProjectCreateWindow>()) != nullptr; })) {
            return;
        }
        click(dialog->nameEntry->lineEdit);
        type(dialog->nameEntry->lineEdit, "road");
        click(dialog->pathEntry->lineEdit);
        type(dialog->pathEntry->lineEdit, projects.string());
        filled = dialog->nameEntry->getText() == "road" && dialog->pathEntry->getText() == projects.string();
        dialog->grab().save(QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/road-1-new-project.png"));
        click(static_cast<QWidget*>(dialog->applyButton->getShowable()));
    });
    click(create);
    ASSERT_TRUE(filled) << "the new-project window did not take the name and folder";

    // The project opens in the explorer and on its own tab.
    ASSERT_TRUE(waitFor([&] { return toolkit.getExplorerTree().findNodeById({"root", "projects", "road"}); }));
    ASSERT_TRUE(fs::is_directory(projects / "road"));
    ASSERT_TRUE(waitFor([&] { return shownLabel(&window, "Build") != nullptr; })) << "the project tab did not show";
    shot("road-1-project.png");
}

class RoadTest : public testing::Test {
protected:
    RoadTest() {
        // One simulated unit on the bus, the local build service trusted through its CA, and settings holding the
        // service's token, as the studio's run script sets them up.
        setenv("XDG_CONFIG_HOME", configHome.str().c_str(), 1);
        setenv("OSTREL_SIMULATED_UNITS", "1", 1);
        setenv("OSTREL_BUILD_SERVICE_URL", service.url().c_str(), 1);
        setenv("OSTREL_BUILD_SERVICE_CA", service.caFile().c_str(), 1);
        ostrel_test::writeFile(configHome / "OstrelStudio" / "app_cfg.yml",
                               std::string("projects:\n  []\ntokenId: \"") + ostrel_test::LocalBuildService::token +
                                   "\"\ndarkMode: false\ndeviceNames:\n  {}\n");
    }

    ostrel_test::TempDir configHome;
    ostrel_test::TempDir projects;
    ostrel_test::LocalBuildService service;
};

TEST_F(RoadTest, FromANewProjectToAValueReadOffTheRecordedLog) {
    std::string argument = "ostrel-studio";
    char* argv[] = {argument.data(), nullptr};
    std::vector<std::string> messages;
    const int code = runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        QTimer::singleShot(0, &toolkit.getMainWindow(), [&] {
            Road road(builder, toolkit, service, projects.path());
            road.watchMessages();
            // Each step stops the road at its first failed check; the window closes all the same.
            for (void (Road::*step)() : {&Road::createProject}) {
                (road.*step)();
                if (testing::Test::HasFatalFailure()) {
                    break;
                }
            }
            messages = road.messages;
            toolkit.getMainWindow().close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(messages.empty()) << "the studio told the user: " << testing::PrintToString(messages);
}

} // namespace
