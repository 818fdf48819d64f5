/*
 * Drives a QtUIBuilder over a project opened by the fixture and looks inside the tabs and windows
 * it hands back. The signal tables are filled in after their tabs are made, so that test waits for
 * the table pointer before it reads any row. Tabs come back as base class pointers, and the cast
 * to the Qt class both proves which kind was made and opens its fields to the checks. Message
 * boxes are looked for across the whole application, so a stray one is caught whoever owns it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/LoadProgress.h"
#include "model/ProjectSpec.h"
#include "model/items/ItemFieldSpec.h"
#include "model/parameters/ParameterFactory.h"
#include "studio/qt/QtUIBuilder.h"
#include "tabs/SignalTablesFixture.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "tabs/qt/config/QtConfigurationTab.h"
#include "tabs/qt/config/QtLogSetupTab.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/table/QtListTableItem.h"
#include "widgets/qt/table/QtListTableWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

// Counts the boxes on screen, not those in existence: a closed box that still waits for its
// deletion is hidden and so left out.
int visibleMessageBoxes() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

// The builder over a project on disk with a build, a configuration and a log setup.
class QtUIBuilderTabsTest : public signal_tables::SignalTablesTest {
protected:
    // The body runs after the members below are built, so the builder already stands when the
    // project is opened.
    QtUIBuilderTabsTest() { openProject("signals:\n  a: 3\n", "signals: {}\n"); }

    AssetsLoader loader{"light"};
    std::string argument = "studio";
    // Points into the buffer of argument, which must therefore be declared first and stay
    // unchanged. The closing null ends the list as in main, and the count of 1 given to the
    // builder leaves it out.
    char* argv[2] = {argument.data(), nullptr};
    QtUIBuilder builder{1, argv, loader};
};

TEST_F(QtUIBuilderTabsTest, TheSignalTabsAreMadeOverTheLastBuildAndSaveThroughTheirController) {
    std::unique_ptr<ResourceTab> configuration =
        builder.createResourceTab(controller(), load("configuration", "c1"), "configuration");
    auto* configurationTab = dynamic_cast<QtConfigurationTab*>(configuration.get());
    ASSERT_NE(configurationTab, nullptr);
    EXPECT_EQ(configurationTab->accessoryBuilder, &builder);
    // The header and the five writable public signals of the build, once the project's circuits have been read.
    ASSERT_TRUE(QTest::qWaitFor([configurationTab] { return configurationTab->table != nullptr; }, 30000));
    EXPECT_EQ(configurationTab->table->rows.size(), 6u);

    std::unique_ptr<ResourceTab> logSetup = builder.createResourceTab(controller(), load("logsetup", "l1"), "logsetup");
    auto* logSetupTab = dynamic_cast<QtLogSetupTab*>(logSetup.get());
    ASSERT_NE(logSetupTab, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([logSetupTab] { return logSetupTab->table != nullptr; }, 30000));
    // One row more than the configuration table has for the same build.
    EXPECT_EQ(logSetupTab->table->rows.size(), 7u);
    // A switch reaches the file through the controller the builder handed over.
    auto* logged =
        dynamic_cast<QtListTableSwitchItem*>(logSetupTab->table->rows.at(2)->cells.at(QtLogSetupTab::LOGGED));
    ASSERT_NE(logged, nullptr);
    // Read before the click, because the expected entry is the opposite of the state found: a
    // switch that was on must store "0", one that was off "1".
    const bool wasOn = logged->on;
    QTest::mouseClick(static_cast<QWidget*>(logged->button->getShowable()), Qt::LeftButton);
    EXPECT_EQ(entries("logsetup", "l1").at("a"), wasOn ? "0" : "1");
    EXPECT_EQ(visibleMessageBoxes(), 0);
}

TEST_F(QtUIBuilderTabsTest, AnUnreadableResourceGetsTheErrorTabWithoutAMessage) {
    // A resource object with nothing in it and no refusal set, so there is no reason to show
    // beside the general line.
    std::unique_ptr<ResourceTab> tab =
        builder.createResourceTab(controller(), std::make_unique<ResourceDTO>(), "error");
    ASSERT_NE(dynamic_cast<QtResourceErrorTab*>(tab.get()), nullptr);
    auto* page = static_cast<QWidget*>(tab->getShowable());
    ASSERT_NE(page, nullptr);
    auto* label = page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Error loading resource");
    EXPECT_EQ(visibleMessageBoxes(), 0);
}

TEST_F(QtUIBuilderTabsTest, ARefusedResourceShowsTheReadersReasonUnderTheErrorLine) {
    auto refused = std::make_unique<ResourceDTO>();
    refused->refusal = "line 2, column 3: illegal map value <b>";
    std::unique_ptr<ResourceTab> tab = builder.createResourceTab(controller(), std::move(refused), "error");
    ASSERT_NE(dynamic_cast<QtResourceErrorTab*>(tab.get()), nullptr);
    auto* page = static_cast<QWidget*>(tab->getShowable());
    ASSERT_NE(page, nullptr);
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    // The count is asserted before the indexing below, which would otherwise read past the end of
    // a shorter list.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text().toStdString(), "Error loading resource");
    EXPECT_EQ(labels[1]->text().toStdString(), "The file was not read: line 2, column 3: illegal map value <b>");
    // The reason quotes the file's own text, here with a "<b>" in it. As plain text the tag is
    // shown as written; taken as rich text it would vanish and turn what follows bold.
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(labels[1]->wordWrap());
    EXPECT_EQ(visibleMessageBoxes(), 0);
}

TEST_F(QtUIBuilderTabsTest, TheItemWindowIsShownUnownedAppliesIntoTheAttributesAndDeletesItselfOnClose) {
    ProjectSpec spec;
    spec.sheets["main"].name = "main";
    spec.sheets["main"].itemNames = {"R1"};
    std::vector<ItemFieldSpec> fields{{"Name", "Name", "ItemName", "", ""},
                                      {"Show Value", "ShowValue", "BoolParameter", "", "false"}};
    // Starts with one of the two fields. The window works on this same map, which has to outlive
    // it.
    std::unordered_map<std::string, std::string> attributes{{"Name", "R1"}};
    int applied = 0;

    // With the caller's parameter factory, and without one (the builder makes its own from the spec).
    for (const bool ownFactory : {true, false}) {
        ItemConfigWindow* handle = builder.createItemConfigWindow(
            "R1", "main", spec, fields, attributes, ownFactory ? std::make_unique<ParameterFactory>(spec) : nullptr);
        // A QPointer turns null when its object is destroyed, which is how the deletion is seen
        // further down without touching freed memory.
        QPointer<QtItemConfigWindow> window = dynamic_cast<QtItemConfigWindow*>(handle);
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        EXPECT_EQ(window->windowTitle().toStdString(), "R1 configuration");
        EXPECT_EQ(window->views.size(), 2u);
        // The key was not in the map before the window was made, and at() throws for a missing
        // key, so this also proves that the entry was added.
        EXPECT_EQ(attributes.at("ShowValue"), "") << "every field gets its entry";
        handle->setCallback([&applied] { ++applied; });

        QTest::mouseClick(window->applyButton->label, Qt::LeftButton);
        // A deletion asked for with deleteLater waits for the event loop, so it is carried out
        // here before the pointer is checked.
        ostrel_test::runDeferredDeletes();
        EXPECT_TRUE(window.isNull()) << "the window deletes itself once applied";
        // Puts the map back as it was, so that the second round again starts without the entry and
        // its check means something.
        attributes.erase("ShowValue");
    }
    // One call from each of the two rounds: a callback run twice on one apply would give more.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(attributes.at("Name"), "R1");
}

TEST_F(QtUIBuilderTabsTest, TheLoadingPageShowsTheResourceNameAndHowFarTheLoadHasGot) {
    auto progress = std::make_shared<LoadProgress>();
    // Completed before the page is made, so the bar must stand at its last step from the start,
    // with no wait for an update.
    progress->complete();
    std::unique_ptr<ResourceTab> tab = builder.createLoadingTab({"projects", "demo", "log", "big"}, progress);
    auto* loading = dynamic_cast<QtLoadingTab*>(tab.get());
    ASSERT_NE(loading, nullptr);
    // The name shown is the last part of the path, "big" out of projects, demo, log, big.
    EXPECT_EQ(loading->nameLabel->text().toStdString(), "big");
    EXPECT_EQ(loading->bar->value(), QtLoadingTab::kBarSteps);

    // Without a progress to follow there is no loading page, and the caller must be ready for a
    // null tab.
    EXPECT_EQ(builder.createLoadingTab({"projects", "demo", "log", "big"}, nullptr), nullptr);
}

} // namespace
