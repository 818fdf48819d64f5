#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/ContextMenuRequest.h"
#include "ui/FileDialog.h"
#include "ui/ForwardDeclarations.h"
#include "ui/ItemConfigWindow.h"
#include "ui/MessageKind.h"
#include "ui/ProjectCreateWindowResult.h"
#include "ui/UIShowable.h"
#include "ui/widgets/ConfigurationWidget.h"
#include "ui/widgets/SelectWidget.h"
#include "ui/widgets/TextEntryWidget.h"
#include "ui/widgets/WidgetAttributes.h"

// Dialogs, menus and kit widgets that logic code asks for.
class UIGraphicsAccesoryBuilder {
public:
    virtual ~UIGraphicsAccesoryBuilder() = default;

    // A modal chooser of one existing file. The caller owns the result; an empty path means cancelled.
    virtual FileDialog* createFileDialog(const std::string& caption, const std::string& folder) = 0;
    // A modal chooser of one existing folder. The caller owns the result; an empty path means cancelled.
    virtual FileDialog* createDirDialog(const std::string& caption, const std::string& folder) = 0;
    // Pops a menu up at the mouse pointer and returns at once; a chosen item runs later, on the GUI thread.
    virtual void createContextMenu(const ContextMenuRequest& request) = 0;
    // Modal; returns when the window closes.
    virtual ProjectCreateWindowResult createNewProjectWindow() = 0;
    // Tells the user something: a window with the kind's icon, the title and the text. Does not wait for the user:
    // returns once the message is shown or queued, so the caller's logic goes on as if it had been read.
    virtual void showMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
    // Whether a modal window or a pop-up menu has the user's input now. What a tab shows is not replaced meanwhile:
    // the window or the menu may be acting on it.
    virtual bool inputHeldByWindow() const { return false; }
    // Asks the user to agree to something: a window like showMessage's with two buttons, confirmLabel and "Cancel".
    // Does not wait for the user: `answer` runs later on the GUI thread, once, with true exactly when the user chose
    // confirmLabel (closing the window is a "Cancel").
    virtual void askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                              const std::string& confirmLabel, std::function<void(bool confirmed)> answer) = 0;
    // Asks the user to choose among buttons with these labels, in a window like showMessage's; the last label is also
    // what closing the window chooses, the choice that changes nothing. Does not wait for the user: `answer` runs
    // later on the GUI thread, once, with the index of the label chosen. By default the last is chosen at once.
    virtual void askToChoose(MessageKind /*kind*/, const std::string& /*title*/, const std::string& /*text*/,
                             const std::vector<std::string>& labels, std::function<void(std::size_t chosen)> answer) {
        answer(labels.empty() ? 0 : labels.size() - 1);
    }
    // Modal; the window edits the configuration in place. The result is a default configuration, dropped by callers.
    virtual ApplicationConfig createApplicationConfigWindow(ApplicationConfig& config) = 0;
    // Modal information window of the unit with that serial number; the result as above.
    virtual ApplicationConfig createDeviceConfigWindow(ApplicationConfig& config, const std::string& serial) = 0;
    // Shows the item configuration window without blocking. The window deletes itself when it closes, so the
    // pointer is not owned and must not be kept past the window's callback.
    virtual ItemConfigWindow* createItemConfigWindow(const std::string& name, const std::string& itemName,
                                                     ProjectSpec& spec, std::vector<ItemFieldSpec>& fields,
                                                     std::unordered_map<std::string, std::string>& attributes,
                                                     std::unique_ptr<ParameterFactory> parameterFactory) = 0;
    // A settings row with that title, hosting the showable's widget.
    virtual std::unique_ptr<ConfigurationWidgetBase>
    createConfigWidget(const std::string& title, std::unique_ptr<WidgetAttributes> attributes, UIShowable& hosted) = 0;
    virtual std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string& text,
                                                                   std::unique_ptr<WidgetAttributes> attributes) = 0;
    virtual std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) = 0;
};
