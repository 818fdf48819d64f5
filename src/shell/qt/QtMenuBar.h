#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

#include "ui/MenuBar.h"

// The main window's menu bar. Menus are kept by title, actions found by their text (case counts); a later
// addAction of the same text replaces the function rather than adding a second entry. The bar is made without a
// parent; the builder installs it in the main window, and the menus and actions go with it.
class QtMenuBar : public MenuBar {
public:
    QtMenuBar();
    ~QtMenuBar() override;

    QtMenuBar(const QtMenuBar&) = delete;
    QtMenuBar& operator=(const QtMenuBar&) = delete;

    // Appends a menu at the right end; a second menu of the same title takes the title over from the first.
    void addMenu(const std::string& name) override;
    // An absent menu is logged and nothing is added.
    void addAction(const std::string& menu, const std::string& text, const std::function<void()>& action) override;
    void modifyActionCallback(const std::string& menu, const std::string& text,
                              const std::function<void()>& action) override;

    // The action of that text in that menu; null when either is missing.
    QAction* findAction(const std::string& menu, const std::string& text) const;

    QPointer<QMenuBar> bar;
    std::map<std::string, QMenu*> menus;

private:
    static void bind(QAction* action, const std::function<void()>& function);
};
