#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/files/FileLooks.h"
#include "model/LeftOutCircuit.h"
#include "model/resources/Circuit.h"
#include "model/resources/ProjectInterface.h"

// One circuit seen as a sheet that another circuit can place: the pins it shows on each side and the names its items
// already use.
struct CircuitSheet {
    std::string name;
    std::vector<std::string> leftPins;  // hierarchical pins facing right (orientation exactly 1+0i), in pin order
    std::vector<std::string> rightPins; // every other hierarchical pin, in pin order
    std::set<std::string> itemNames;    // the "Name" attribute of every item, pins included
};

// A snapshot of a whole project for everything that validates or builds a design: the unit's ports and which of them
// the circuits use, the circuits themselves and as sheets, the top level, the signals of the last build and the
// project's name and folder. The project service hands one spec to every user until the project changes, shared and
// read-only; a user who wants to change it works on a copy. The circuits are shared read-only by every copy, so that
// copying a spec costs next to nothing whatever its circuits hold: a copy that needs a circuit changed puts a changed
// copy of that circuit in its place.
struct ProjectSpec {
    int digitalPortCount = 0;
    int analogOutputCount = 0;
    int analogInputCount = 0;
    // Every circuit of the project by name, never null, each with the complete path that names it.
    std::map<std::string, std::shared_ptr<const Circuit>> circuits;
    std::map<std::string, CircuitSheet> sheets;
    // By circuit, the circuits its hierarchical sheets show; a circuit whose sheets show none has no entry.
    std::map<std::string, std::set<std::string>> shownCircuits;
    ProjectInterface interface; // the signals of the last build; empty when there is none
    std::string topSheet;       // the circuit a Build makes; empty when there is none
    // The circuits that may be the top sheet, in name order: none holds a hierarchical pin or is shown by a
    // hierarchical sheet of another circuit. The top sheet is one of them.
    std::vector<std::string> topCandidates;
    std::string currentSheet;
    std::string projectName;
    std::string projectUrl;
    std::vector<int> digitalPortStates; // 0 free, 1 used by a digital output, 2 used by a digital input
    std::vector<bool> analogInputsUsed;
    std::vector<bool> analogOutputsUsed;
    // The circuits whose files could not be read, in name order: nothing above comes from them.
    std::vector<LeftOutCircuit> leftOutCircuits;
    // A spec without a project name stands for a project that could not be read: why, for the user, in words that
    // can follow "could not be read: "; empty when the cause is not known.
    std::string readFailure;
    // The files the spec was read from, each as it was looked at just before it was read: every circuit's, the
    // circuit folder's as it was looked at before it was listed for them (a circuit added or removed changes it), and
    // the last build's interface description. Other programs change them while the studio runs (version control,
    // editors, sync tools): the spec describes the project only while they still tell the same.
    FileLooks circuitFiles;
    FileLooks circuitFolder;
    FileLooks buildFiles;

    // Whether every file the spec was read from still tells what it told then. Looks at statuses only.
    bool matchesDisk() const { return circuitFolder.matchDisk() && circuitFiles.matchDisk() && buildFiles.matchDisk(); }
};
