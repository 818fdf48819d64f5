#pragma once

#include <memory>
#include <string>

#include "ui/ConfigurationWindows.h"
#include "ui/ProjectCreateWindowResult.h"
#include "widgets/qt/dialogs/QtConfigurationWindow.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

class AssetManager;
class UIGraphicsAccesoryBuilder;

// The new-project window: a project name and the folder to make it in, with "Browse" for the folder. "Create"
// checks both (one plain folder name; a folder that exists) and says on the row at fault what is wrong, staying
// open; otherwise it writes them into the result and closes. Closed any other way, the result stays empty.
class QtProjectCreateWindow : public QtConfigurationWindow, public ProjectCreateWindow {
    Q_OBJECT

public:
    QtProjectCreateWindow(AssetManager* manager, UIGraphicsAccesoryBuilder& builder, const std::string& title,
                          ProjectCreateWindowResult& result);
    ~QtProjectCreateWindow() override;

    // What is wrong with a name for the new project's folder, written for the user; empty when it will do.
    static std::string nameProblem(const std::string& name);
    // What is wrong with the folder to make the project in; empty when it is an existing folder.
    static std::string folderProblem(const std::string& folder);

    void browse();
    bool create();

    // For the folder chooser; the studio passes its builder.
    UIGraphicsAccesoryBuilder& builder;
    std::unique_ptr<QtTextEntryWidget> pathEntry;
    std::unique_ptr<QtConfigurationWidgetBase> pathRow;
    std::unique_ptr<QtTextEntryWidget> nameEntry;
    std::unique_ptr<QtConfigurationWidgetBase> nameRow;
    ProjectCreateWindowResult& result;
};
