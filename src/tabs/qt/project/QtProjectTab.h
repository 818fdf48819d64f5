#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "model/resources/ProjectDTO.h"
#include "tabs/qt/SpecReadingNote.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/ProjectTabControllerBase.h"
#include "ui/tabs/ProjectTabStatusDTO.h"
#include "widgets/qt/layout/QtFixedSpace.h"
#include "widgets/qt/tabs/QtTitledTab.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtSeparatorWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

class QVBoxLayout;
class QWidget;

class AssetManager;

// The overview page of one project: its folder, the circuit a Build makes, the ports its circuits use, whether its last
// build is up to date, the build configuration, and the Build and Cancel buttons with the running build's status. It
// keeps no project data: its controller pushes every status and receives the presses. While the page is shown, its
// controller follows the project's files every second (see ProjectTabControllerBase::guiFollowFiles).
class QtProjectTab : public QtTitledTab, public ProjectTab {
public:
    QtProjectTab(const ProjectDTO& project, std::unique_ptr<ProjectTabControllerBase> controller,
                 AssetManager* manager);
    ~QtProjectTab() override;

    QtProjectTab(const QtProjectTab&) = delete;
    QtProjectTab& operator=(const QtProjectTab&) = delete;

    void* getShowable() override;
    void unload() override;
    void loaded() override;
    std::string getBuildConfiguration() override;
    void setStatus(ProjectTabStatusDTO status) override;

    // Builds one label-and-value row into the two pointers, replacing what they held.
    void createListedField(const std::string& label, const std::string& value,
                           std::unique_ptr<QtTextButtonWidget>& valueText,
                           std::unique_ptr<QtConfigurationWidgetBase>& row);
    // Shows exactly these notes under the port use.
    void showCircuitNotes(const std::vector<std::string>& notes);
    // The top circuit's row for a status: its value or choice, and its message (see topCircuitMessage).
    void showTopCircuit(const ProjectTabStatusDTO& status);

    // The top circuit's row message for a status: why the user's last choice was refused, then how the top was taken.
    static std::string topCircuitMessage(const ProjectTabStatusDTO& status);

    // The status line's text for a status (the table of build states, the circuit built, the elapsed time and the
    // message).
    static std::string statusLine(const ProjectTabStatusDTO& status);
    // What the page says under the port use of a status, one line each: that the folder is gone, or which kinds
    // were left out at the opening and which circuits since, and why, and why a Build would make no circuit (these two
    // not while the circuits are read).
    static std::vector<std::string> circuitNotes(const ProjectTabStatusDTO& status);

    static constexpr const char* kPerformanceNote = "*Performance builds may take more time to complete";
    // What the port-use rows show while the project's circuits are being read.
    static constexpr const char* kReadingCircuits = spec_reading_note::kText;
    // What the port-use rows show while the project's folder is gone.
    static constexpr const char* kNotCounted = "Not counted";
    // What the top circuit's row shows when a Build would make no circuit.
    static constexpr const char* kNoTopCircuit = "None";
    // How often a shown page follows the project's files.
    static constexpr int kFollowMilliseconds = 1000;

    std::unique_ptr<ProjectTabControllerBase> controller;
    AssetManager* manager;
    std::unique_ptr<QtFixedSpace> space;
    std::unique_ptr<QtTextButtonWidget> pathValue;
    std::unique_ptr<QtConfigurationWidgetBase> pathRow;
    // The circuit a Build makes: named, or chosen among the circuits that may be the top while there are any; the row's
    // message says how it was taken where the circuits leave that open, and why a choice was refused.
    std::unique_ptr<QtTextButtonWidget> topCircuitValue;
    std::unique_ptr<QtSelectorWidget> topCircuitSelector;
    std::unique_ptr<QtConfigurationWidgetBase> topCircuitRow;
    std::unique_ptr<QtTextButtonWidget> digitalValue;
    std::unique_ptr<QtConfigurationWidgetBase> digitalRow;
    std::unique_ptr<QtTextButtonWidget> analogOutValue;
    std::unique_ptr<QtConfigurationWidgetBase> analogOutRow;
    std::unique_ptr<QtTextButtonWidget> analogInValue;
    std::unique_ptr<QtConfigurationWidgetBase> analogInRow;
    // Under the port use: one wrapping line per note (see circuitNotes), hidden when there is none.
    QWidget* circuitNoteBox = nullptr;
    QVBoxLayout* circuitNoteLayout = nullptr;
    std::vector<std::unique_ptr<QtTextButtonWidget>> circuitNoteLines;
    std::vector<std::string> shownCircuitNotes;
    std::unique_ptr<QtTextButtonWidget> lastBuildValue;
    std::unique_ptr<QtConfigurationWidgetBase> lastBuildRow;
    std::unique_ptr<QtSeparatorWidget> buildSeparator;
    std::unique_ptr<QtTextButtonWidget> buildButton;
    std::unique_ptr<QtTextButtonWidget> statusText;
    std::unique_ptr<QtTextButtonWidget> cancelButton;
    std::unique_ptr<QtSelectorWidget> configurationSelector;
    std::unique_ptr<QtConfigurationWidgetBase> configurationRow;

private:
    // The top circuit's row, hosting its value text and its selector side by side.
    void createTopCircuitRow();
    // One look at the files, then the next a second later, for as long as this showing lasts.
    void followLater(std::uint64_t showing);

    // The colour of the top circuit's row message.
    std::string topCircuitColour;
    // Moves on each time the page is shown or hidden, ending the looks of the last showing.
    std::uint64_t showings = 0;
    bool shown = false;
    // Last: a look still pending finds the page gone.
    LifetimeGuard lifetime;
};
