/*
 * Lays out the project page and keeps it in step with the project's state. The constructor builds
 * the rows, buttons and notes and then hands the tab to its controller; setStatus turns one status
 * into all the texts, icons and button states. User actions go the other way, from the button and
 * selector callbacks to the controller. While the tab is shown, a chain of delayed calls asks the
 * controller to follow the project's files.
 */
#include "tabs/qt/project/QtProjectTab.h"

#include <QWidget>

#include <utility>

#include "ui/AssetManager.h"
#include "ui/widgets/WidgetAttributes.h"
#include "widgets/qt/layout/QtHBoxLayoutNM.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

// A message that may be long and hold paths: it takes the width the page has and wraps within it.
std::unique_ptr<WidgetAttributes> wrappingTextLook() {
    auto look = std::make_unique<WidgetAttributes>();
    look->width = -1.0f;
    look->height = -1.0f;
    look->font = "normal";
    look->alignment = 0;
    return look;
}

std::unique_ptr<WidgetAttributes> buttonLook(const std::string& face) {
    auto look = std::make_unique<WidgetAttributes>();
    look->width = 12.0f;
    look->height = 4.0f;
    look->font = "button";
    look->fieldColor = face;
    look->foregroundColor = "button_text";
    return look;
}

QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

void setShown(UIShowable& showable, bool shown) {
    // A showable whose widget is null is passed over.
    if (QWidget* widget = widgetOf(showable)) {
        widget->setVisible(shown);
    }
}

// Icons of the last build's freshness: up to date, obsolete, no device image.
const char* lastBuildIcon(std::int32_t state) {
    switch (state) {
    case 0:
        return "ok";
    case 1:
        return "warning";
    // Takes in 2, the state for which setStatus leaves out the date, and also any value not listed
    // here.
    default:
        return "nok";
    }
}

} // namespace

QtProjectTab::QtProjectTab(const ProjectDTO& project, std::unique_ptr<ProjectTabControllerBase> controller,
                           AssetManager* manager)
    : QtTitledTab(manager, project.path.getName()), controller(std::move(controller)), manager(manager) {
    const int mPx = manager->getmPx();
    space = std::make_unique<QtFixedSpace>(manager);
    // The listed fields start empty; setStatus fills them in.
    createListedField("Path", "", pathValue, pathRow);
    createTopCircuitRow();
    createListedField("Digital I/O", "", digitalValue, digitalRow);
    createListedField("Analog Outputs", "", analogOutValue, analogOutRow);
    createListedField("Analog Inputs", "", analogInValue, analogInRow);
    createListedField("Last Build", "", lastBuildValue, lastBuildRow);
    buildSeparator = std::make_unique<QtSeparatorWidget>(manager);

    auto* buttonRow = new QWidget(nullptr);
    auto* buttonLayout = new QtHBoxLayoutNM(buttonRow);
    // With an mPx of 5 this leaves 15 pixels above and below the buttons.
    buttonLayout->setContentsMargins(0, 3 * mPx, 0, 3 * mPx);

    auto selectorLook = std::make_unique<WidgetAttributes>();
    selectorLook->alignment = 0;
    configurationSelector = std::make_unique<QtSelectorWidget>(std::move(selectorLook), manager);
    configurationSelector->setValueList({"Default", "Performance"});
    configurationRow = std::make_unique<QtConfigurationWidgetBase>(
        "Configuration:", QtConfigurationWidgetBase::rowLook(), manager, widgetOf(*configurationSelector));
    // The note belongs to every choice but "Default", which clears it; of the two values listed,
    // that leaves "Performance".
    configurationSelector->changeCallback = [this] {
        configurationRow->setMessage(configurationSelector->getValue() == "Default" ? "" : kPerformanceNote);
    };

    buildButton = std::make_unique<QtTextButtonWidget>("Build", buttonLook("button"), manager);
    // The constructor's parameter has been moved from and hides the member of the same name, so
    // the callbacks and the last lines go through this->controller.
    buildButton->SetLeftPressCallback([this] { this->controller->clickBuildButton(); });
    statusText = std::make_unique<QtTextButtonWidget>("", wrappingTextLook(), manager, true);
    if (statusText->label != nullptr) {
        // At least the Build button's height, so that a one-line status sits on the button's line.
        statusText->label->setMinimumHeight(4 * mPx);
    }
    cancelButton = std::make_unique<QtTextButtonWidget>("Cancel", buttonLook("error"), manager);
    cancelButton->SetLeftPressCallback([this] { this->controller->clickCancellButton(); });

    circuitNoteBox = new QWidget(nullptr);
    circuitNoteLayout = new QtVBoxLayoutNM(circuitNoteBox);
    circuitNoteLayout->setContentsMargins(0, mPx, 0, 2 * mPx);
    circuitNoteLayout->setSpacing(mPx);
    // A hidden widget takes no room in its layout, so the box's margins leave no gap until there
    // is a note to show.
    circuitNoteBox->hide();

    contentLayout->addWidget(widgetOf(*space));
    for (ConfigurationWidgetBase* row :
         {pathRow.get(), topCircuitRow.get(), digitalRow.get(), analogOutRow.get(), analogInRow.get()}) {
        contentLayout->addWidget(widgetOf(*row));
    }
    // The notes stand between the port rows and the last build, below the numbers they explain.
    contentLayout->addWidget(circuitNoteBox);
    contentLayout->addWidget(widgetOf(*lastBuildRow));
    contentLayout->addWidget(widgetOf(*buildSeparator));
    lastBuildRow->showStatus();
    contentLayout->addWidget(widgetOf(*configurationRow));
    configurationRow->setMessageColor("text");
    configurationRow->showMessage();
    // Cancel stands beside Build, so that the page keeps its buttons within the studio's first window size.
    buttonLayout->addWidget(widgetOf(*buildButton));
    buttonLayout->addWidget(widgetOf(*cancelButton));
    buttonLayout->addWidget(widgetOf(*statusText));
    buttonLayout->addStretch();
    contentLayout->addWidget(buttonRow);
    // Takes up the spare height, so that the rows stay together at the top of the page.
    contentLayout->addStretch();

    // Comes last, because from here on the controller knows this tab, and a status it sends
    // touches nearly every widget built above.
    this->controller->setTab(this);
    this->controller->guiPeriodicUpdate();
}

QtProjectTab::~QtProjectTab() {
    // Each row goes before the value or selector it was built around, and the controller goes
    // after all the widgets.
    configurationRow.reset();
    configurationSelector.reset();
    cancelButton.reset();
    statusText.reset();
    buildButton.reset();
    buildSeparator.reset();
    lastBuildRow.reset();
    lastBuildValue.reset();
    circuitNoteLines.clear();
    analogInRow.reset();
    analogInValue.reset();
    analogOutRow.reset();
    analogOutValue.reset();
    digitalRow.reset();
    digitalValue.reset();
    topCircuitRow.reset();
    topCircuitSelector.reset();
    topCircuitValue.reset();
    pathRow.reset();
    pathValue.reset();
    space.reset();
    // The build it follows goes with the controller; nothing may reach this tab from it afterwards.
    controller.reset();
}

// Fills the two members passed in by reference, and replaces what they held before. The colon is
// added here, so "Path" shows as "Path:".
void QtProjectTab::createListedField(const std::string& label, const std::string& value,
                                     std::unique_ptr<QtTextButtonWidget>& valueText,
                                     std::unique_ptr<QtConfigurationWidgetBase>& row) {
    auto valueLook = std::make_unique<WidgetAttributes>();
    valueLook->alignment = 0;
    // The row first: it holds the value's widget only through a guarded pointer.
    row.reset();
    valueText = std::make_unique<QtTextButtonWidget>(value, std::move(valueLook), manager);
    row = std::make_unique<QtConfigurationWidgetBase>(label + ":", QtConfigurationWidgetBase::rowLook(), manager,
                                                      widgetOf(*valueText));
}

// Puts a plain text and a selector side by side in one row. showTopCircuit later decides which of
// the two is visible; the text comes first, since no candidates are known yet.
void QtProjectTab::createTopCircuitRow() {
    auto valueLook = std::make_unique<WidgetAttributes>();
    valueLook->alignment = 0;
    topCircuitValue = std::make_unique<QtTextButtonWidget>("", std::move(valueLook), manager);
    auto selectorLook = std::make_unique<WidgetAttributes>();
    selectorLook->alignment = 0;
    topCircuitSelector = std::make_unique<QtSelectorWidget>(std::move(selectorLook), manager);
    // A choice writes files: the page's scroll must not make one.
    topCircuitSelector->passWheelOn();
    // Any pick, the one shown included: the circuit a Build makes by name alone is marked once picked.
    topCircuitSelector->pickCallback = [this] { this->controller->chooseTopCircuit(topCircuitSelector->getValue()); };
    auto* box = new QWidget(nullptr);
    auto* boxLayout = new QtHBoxLayoutNM(box);
    boxLayout->addWidget(widgetOf(*topCircuitValue));
    boxLayout->addWidget(widgetOf(*topCircuitSelector));
    setShown(*topCircuitSelector, false);
    topCircuitRow =
        std::make_unique<QtConfigurationWidgetBase>("Top Circuit:", QtConfigurationWidgetBase::rowLook(), manager, box);
}

void* QtProjectTab::getShowable() {
    return QtTitledTab::getShowable();
}

void QtProjectTab::loaded() {
    shown = true;
    controller->guiLoaded();
    // Each showing gets its own number. If loaded makes it 1, unload 2 and the next loaded 3, a
    // call still waiting with 1 finds a different number and ends, so only the newest chain goes
    // on.
    followLater(++showings);
}

void QtProjectTab::unload() {
    shown = false;
    // Makes a waiting call out of date at once, even if the tab is shown again before that call is
    // due.
    ++showings;
}

void QtProjectTab::followLater(std::uint64_t showing) {
    manager->executeAfter(kFollowMilliseconds, lifetime, [this, showing] {
        // Checked when the call comes due, not when it is requested, because the tab may have been
        // hidden or shown anew in between. Returning here also ends the chain, as no further call
        // is requested.
        if (!shown || showing != showings || !controller) {
            return;
        }
        controller->guiFollowFiles();
        // Requested only after the check has returned, so a slow check delays the next one instead
        // of letting them pile up.
        followLater(showing);
    });
}

std::string QtProjectTab::getBuildConfiguration() {
    return configurationSelector->getValue();
}

// Puts the build's state, its running time and the message on one line. Build status 0 has no
// time; any other gives the state text, then for example " (elapsed: 0:12)", then the message. The
// space before the message is added even when the message is empty.
std::string QtProjectTab::statusLine(const ProjectTabStatusDTO& status) {
    std::string line = buildStatusText(status);
    if (status.buildStatus != 0) {
        line += " (elapsed: " + status.elapsed + ")";
    }
    return line + " " + status.message;
}

// Collects the notes in the order they are shown: disk, missing folder, kinds left out, circuits
// left out, and last the reason for having no top circuit.
std::vector<std::string> QtProjectTab::circuitNotes(const ProjectTabStatusDTO& status) {
    std::vector<std::string> notes;
    if (!status.diskNote.empty()) {
        notes.push_back(status.diskNote);
    }
    if (!status.folderGoneNote.empty()) {
        notes.push_back(status.folderGoneNote);
        // A missing folder ends the list, so at most the disk note stands before it and nothing is
        // said about single circuits.
        return notes;
    }
    for (const auto& [kind, reason] : status.leftOutKinds) {
        notes.push_back(leftOutKindText(kind, reason));
    }
    // These notes depend on the circuits read, so they wait until reading is over; the kinds left
    // out are listed even before that.
    if (!status.readingCircuits) {
        for (const LeftOutCircuit& circuit : status.leftOutCircuits) {
            notes.push_back(leftOutText(circuit));
        }
        if (!status.noTopCircuitReason.empty()) {
            notes.push_back(noTopCircuitText(status.noTopCircuitReason));
        }
    }
    return notes;
}

void QtProjectTab::showCircuitNotes(const std::vector<std::string>& notes) {
    // A build's progress updates the page every second, mostly with the same notes.
    if (notes == shownCircuitNotes) {
        return;
    }
    for (std::unique_ptr<QtTextButtonWidget>& line : circuitNoteLines) {
        // The widget is fetched while its wrapper still exists, since afterwards there is nothing
        // left to ask for it. Deleting a widget also takes it out of its layout.
        QWidget* frame = widgetOf(*line);
        line.reset();
        delete frame;
    }
    circuitNoteLines.clear();
    for (const std::string& note : notes) {
        circuitNoteLines.push_back(std::make_unique<QtTextButtonWidget>(note, wrappingTextLook(), manager, true));
        circuitNoteLayout->addWidget(widgetOf(*circuitNoteLines.back()));
    }
    // Kept for the comparison at the top, which lets the next call with equal notes return without
    // rebuilding the lines.
    shownCircuitNotes = notes;
    circuitNoteBox->setVisible(!notes.empty());
}

// Joins the refusal of a choice and the note on the top circuit, the refusal first. While the
// folder is gone or the circuits are being read, only the refusal is given.
std::string QtProjectTab::topCircuitMessage(const ProjectTabStatusDTO& status) {
    if (!status.folderGoneNote.empty() || status.readingCircuits) {
        return status.topChoiceRefusal;
    }
    if (status.topChoiceRefusal.empty() || status.topCircuitNote.empty()) {
        // At least one of the two is empty here, so adding them yields the other one, or an empty
        // text, without a stray line break.
        return status.topChoiceRefusal + status.topCircuitNote;
    }
    return status.topChoiceRefusal + "\n" + status.topCircuitNote;
}

void QtProjectTab::showTopCircuit(const ProjectTabStatusDTO& status) {
    // The same condition decides in setStatus whether the port numbers are shown, so the top
    // circuit and the ports change over together.
    const bool counted = status.folderGoneNote.empty() && !status.readingCircuits;
    if (!counted) {
        // The missing folder wins: if the circuits are also marked as being read, the text is
        // still kNotCounted.
        topCircuitValue->setText(status.folderGoneNote.empty() ? kReadingCircuits : kNotCounted);
    } else {
        // None only once the circuits read say so (the note under the port use says why); unknown before.
        topCircuitValue->setText(!status.topCircuit.empty()          ? status.topCircuit
                                 : status.noTopCircuitReason.empty() ? std::string()
                                                                     : std::string(kNoTopCircuit));
    }
    // With no candidates there is nothing to pick, so the row falls back to the plain text set
    // above.
    const bool choosing = counted && !status.topCandidates.empty();
    if (choosing) {
        // Set again only when it changed: a list the user has open stays open while the page is updated.
        if (topCircuitSelector->getValueList() != status.topCandidates) {
            // The pick is read before the list is replaced and set again afterwards, so that a
            // choice still being written is carried over to the new list. If none is being
            // written, the next step brings the selector to the status's circuit.
            const std::string picked = topCircuitSelector->getValue();
            topCircuitSelector->setValueList(status.topCandidates);
            topCircuitSelector->set(picked);
        }
        // While the choice is written, the selector keeps the circuit the user picked.
        if (!status.choosingTopCircuit && topCircuitSelector->getValue() != status.topCircuit) {
            // If the user picks B while the status still names A, the selector stays on B as long
            // as the choice is being written; after that it takes whatever circuit the status
            // names.
            topCircuitSelector->set(status.topCircuit);
        }
        // Equal flags mean the selector is in the wrong state: choosing and enabled calls for
        // disable, neither calls for enable. Unequal flags are already right, so it is not touched
        // on each update.
        if (status.choosingTopCircuit == topCircuitSelector->enabled) {
            status.choosingTopCircuit ? topCircuitSelector->disable() : topCircuitSelector->enable();
        }
    }
    // The two calls take opposite values, so one of the two widgets is meant to be seen at a time.
    setShown(*topCircuitSelector, choosing);
    setShown(*topCircuitValue, !choosing);

    const std::string message = topCircuitMessage(status);
    topCircuitRow->setMessage(message);
    // A refusal colours the whole message, including a note that follows it. The colour is set
    // again only when it differs from the last one.
    if (const char* colour = status.topChoiceRefusal.empty() ? "text" : "error"; topCircuitColour != colour) {
        topCircuitColour = colour;
        topCircuitRow->setMessageColor(colour);
    }
    message.empty() ? topCircuitRow->hideMessage() : topCircuitRow->showMessage();
}

// Rewrites the page from one status. The parts that must not be disturbed by frequent updates, the
// notes and the top circuit's list, compare with what they show before they change anything.
void QtProjectTab::setStatus(ProjectTabStatusDTO status) {
    title->setText(status.projectName);
    pathValue->setText(status.projectFolder);

    const auto text = [](std::int32_t n) { return std::to_string(n); };
    showTopCircuit(status);
    // Without circuits to count, the three port rows show the reason in place of numbers, so old
    // figures do not stay on the page.
    if (!status.folderGoneNote.empty() || status.readingCircuits) {
        const char* why = status.folderGoneNote.empty() ? kReadingCircuits : kNotCounted;
        for (QtTextButtonWidget* value : {digitalValue.get(), analogOutValue.get(), analogInValue.get()}) {
            value->setText(why);
        }
    } else {
        // Inputs and outputs share the digital ports: 3 inputs and 2 outputs of 16 ports read
        // "5/16 (3 In and 2 Out)".
        digitalValue->setText(text(status.digitalInputsUsed + status.digitalOutputsUsed) + "/" +
                              text(status.digitalPorts) + " (" + text(status.digitalInputsUsed) + " In and " +
                              text(status.digitalOutputsUsed) + " Out)");
        analogOutValue->setText(text(status.analogOutputsUsed) + "/" + text(status.analogOutputs) + " ");
        analogInValue->setText(text(status.analogInputsUsed) + "/" + text(status.analogInputs) + " ");
    }
    showCircuitNotes(circuitNotes(status));

    lastBuildRow->setStatusIcon(lastBuildIcon(status.lastBuildState));
    std::string lastBuild = lastBuildStateText(status.lastBuildState);
    // State 2 stands alone, without the date and time that follow the text of the other states.
    if (status.lastBuildState != 2) {
        lastBuild += " (" + status.lastBuildDate + ", " + status.lastBuildTime + ")";
    }
    lastBuildValue->setText(lastBuild);

    // Sets the two buttons by the build's status. 1 and 2 block Build and show Cancel, 4 blocks
    // both, and any other value frees Build and hides Cancel.
    switch (status.buildStatus) {
    case 4:
        buildButton->disable();
        // Only disabled, not hidden: a Cancel button that was visible stays in its place, so the
        // status text beside it does not jump.
        cancelButton->disable();
        break;
    case 1:
    case 2:
        buildButton->disable();
        setShown(*cancelButton, true);
        break;
    default:
        buildButton->enable();
        // Enabled while it is being hidden, so that it can be used when the next build shows it
        // again.
        cancelButton->enable();
        setShown(*cancelButton, false);
        break;
    }
    statusText->setText(statusLine(status));
}
