/*
 * Builds the window's menus from plain strings and callbacks. Adding or changing an action looks
 * up the menu by its title and then the action by its text, and ends in bind, which leaves the
 * action with a single callback. The bar is held through a guarded pointer because the main window
 * may delete it first; the stored menu pointers are not guarded, so the lookups test the bar
 * before they follow one.
 */
#include "shell/qt/QtMenuBar.h"

#include <QAction>

#include "core/Logger.h"

QtMenuBar::QtMenuBar() : bar(new QMenuBar(nullptr)) {}

QtMenuBar::~QtMenuBar() {
    // Null once the main window that took it has gone.
    delete bar.data();
}

void QtMenuBar::addMenu(const std::string& name) {
    if (bar == nullptr) {
        return;
    }
    menus[name] = bar->addMenu(QString::fromStdString(name));
}

QAction* QtMenuBar::findAction(const std::string& menu, const std::string& text) const {
    const auto found = menus.find(menu);
    if (found == menus.end() || bar == nullptr) {
        return nullptr;
    }
    const QString wanted = QString::fromStdString(text);
    for (QAction* action : found->second->actions()) {
        if (action->text() == wanted) {
            return action;
        }
    }
    return nullptr;
}

void QtMenuBar::bind(QAction* action, const std::function<void()>& function) {
    // Null for receiver and slot drops every connection of this signal, so a click runs the newest
    // function alone and not the earlier ones as well.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, [function](bool) {
        if (function) {
            function();
        }
    });
}

void QtMenuBar::addAction(const std::string& menu, const std::string& text, const std::function<void()>& action) {
    const auto found = menus.find(menu);
    if (found == menus.end() || bar == nullptr) {
        ostrel::log << ostrel::ERROR << "No menu \"" << menu << "\" to add the action \"" << text << "\" to"
                    << std::endl;
        return;
    }
    QAction* existing = findAction(menu, text);
    if (existing == nullptr) {
        existing = new QAction(QString::fromStdString(text), found->second);
        found->second->addAction(existing);
    }
    bind(existing, action);
}

void QtMenuBar::modifyActionCallback(const std::string& menu, const std::string& text,
                                     const std::function<void()>& action) {
    if (QAction* existing = findAction(menu, text)) {
        bind(existing, action);
    }
}
