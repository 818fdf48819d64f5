#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LightThemeManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/widgets/QtCheckWidget.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

namespace {

using ostrel_test::adopt;
using ostrel_test::lightTheme;

// A kit object that reacts to a left press, with the Qt widgets it handed out kept apart from it.
struct Built {
    std::shared_ptr<void> owner;  // the kit object
    std::unique_ptr<QWidget> top; // its showable, held as a Qt parent would
    QPointer<QWidget> pressed;    // where the user presses
};

struct Kind {
    const char* name;
    std::function<Built(std::function<void()> onPress)> build;
};

std::vector<Kind> everyButton() {
    return {
        {"text button",
         [](std::function<void()> onPress) {
             auto button =
                 std::make_shared<QtTextButtonWidget>("Apply", std::make_unique<WidgetAttributes>(), &lightTheme());
             button->SetLeftPressCallback(std::move(onPress));
             return Built{button, adopt(button->getShowable()), button->label.data()};
         }},
        {"icon button",
         [](std::function<void()> onPress) {
             auto button =
                 std::make_shared<QtIconButtonWidget>("ok", std::make_unique<WidgetAttributes>(), &lightTheme());
             button->SetLeftPressCallback(std::move(onPress));
             return Built{button, adopt(button->getShowable()), button->label.data()};
         }},
        {"switch",
         [](std::function<void()> onPress) {
             auto check = std::make_shared<QtCheckWidget>(std::make_unique<WidgetAttributes>(), &lightTheme());
             check->changeCallback = std::move(onPress);
             return Built{check, adopt(check->getShowable()), check->switchButton->label.data()};
         }},
        {"settings row button",
         [](std::function<void()> onPress) {
             auto look = std::make_unique<WidgetAttributes>();
             look->width = 10.0f;
             auto row = std::make_shared<QtConfigurationWidgetBase>("Token", std::move(look), &lightTheme(),
                                                                    QPointer<QWidget>());
             row->bindButtonClick(onPress);
             row->showButton();
             return Built{row, adopt(row->getShowable()), row->button->label.data()};
         }},
        {"settings row status icon",
         [](std::function<void()> onPress) {
             auto look = std::make_unique<WidgetAttributes>();
             look->width = 10.0f;
             auto row = std::make_shared<QtConfigurationWidgetBase>("Token", std::move(look), &lightTheme(),
                                                                    QPointer<QWidget>());
             row->statusIcon->SetLeftPressCallback(std::move(onPress));
             row->showStatus();
             return Built{row, adopt(row->getShowable()), row->statusIcon->label.data()};
         }},
    };
}

// The widgets of a kit object belong to their Qt parent and may outlive the object: a press on them afterwards must
// reach nothing of it.
TEST(QtButtonLifetime, APressAfterTheObjectHasGoneRunsNothing) {
    for (const Kind& kind : everyButton()) {
        SCOPED_TRACE(kind.name);
        int presses = 0;
        Built built = kind.build([&presses] { ++presses; });
        QTest::mouseClick(built.pressed, Qt::LeftButton);
        ASSERT_EQ(presses, 1);

        built.owner.reset();
        ASSERT_FALSE(built.pressed.isNull());
        QTest::mouseClick(built.pressed, Qt::LeftButton);
        QTest::mouseDClick(built.pressed, Qt::LeftButton);
        EXPECT_EQ(presses, 1);
    }
}

// A press may close what owns the button (a dialog's button closing the dialog) from inside its own callback.
TEST(QtButtonLifetime, APressMayDestroyItsOwnButton) {
    for (const Kind& kind : everyButton()) {
        SCOPED_TRACE(kind.name);
        int presses = 0;
        Built built;
        built = kind.build([&presses, &built] {
            ++presses;
            built.owner.reset();
        });
        QTest::mousePress(built.pressed, Qt::LeftButton);
        EXPECT_EQ(built.owner, nullptr);
        QTest::mouseRelease(built.pressed, Qt::LeftButton);
        QTest::mouseClick(built.pressed, Qt::LeftButton);
        EXPECT_EQ(presses, 1);
    }
}

} // namespace
