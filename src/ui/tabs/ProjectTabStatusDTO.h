#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/LeftOutCircuit.h"

// What the project tab shows: the project, its port use, the freshness of its last build and the running build.
struct ProjectTabStatusDTO {
    std::string projectName;
    std::string projectFolder;
    std::int32_t digitalOutputsUsed = 0;
    std::int32_t digitalInputsUsed = 0;
    std::int32_t digitalPorts = 40;
    std::int32_t analogOutputsUsed = 0;
    std::int32_t analogOutputs = 32;
    std::int32_t analogInputsUsed = 0;
    std::int32_t analogInputs = 8;
    std::string lastBuildDate = "01/01/1990";
    std::string lastBuildTime = "00:00:00";
    // 0 up to date, 1 older than a circuit, 2 no device image.
    std::int32_t lastBuildState = 2;
    // 0 none requested, 1 queued, 2 building, 3 finished, 4 cancelling, 5 cancelled, 6 failed.
    std::int32_t buildStatus = 0;
    std::string message;
    std::string elapsed = "00:00:01";
    // Percent; negative when the service's answer could not be read.
    double progress = 0.0;
    // The circuit a Build makes, as the circuits last read tell (ProjectSpec::topSheet); empty when there is none.
    std::string topCircuit;
    // Why a Build would make no circuit, once the circuits read tell so; empty otherwise.
    std::string noTopCircuitReason;
    // The circuits the user may choose as the main circuit, in name order (ProjectSpec::topCandidates).
    std::vector<std::string> topCandidates;
    // Beside the top circuit: how it was taken where the circuits leave it open (several marked main, or none among
    // several; see ProjectSpecFactory::howTopSheetWasTaken); empty otherwise.
    std::string topCircuitNote;
    // How the user's last choice of the main circuit ended, where it did not end as chosen; empty otherwise.
    std::string topChoiceRefusal;
    // The user's choice of the main circuit is being written.
    bool choosingTopCircuit = false;
    // The circuit the last Build press makes or made; empty until its circuits have been read.
    std::string buildCircuit;
    // The project's circuits are being read: the port use is not known yet.
    bool readingCircuits = false;
    // The circuits whose files could not be read, with why: the port use counts only the others.
    std::vector<LeftOutCircuit> leftOutCircuits;
    // The kinds left out when the project was opened, as their folder's place holds something else: kind -> why.
    std::map<std::string, std::string> leftOutKinds;
    // Empty while the project's folder is there. Once it has gone, what the page says in place of the port use, which
    // is not counted then.
    std::string folderGoneNote;
    // Empty while the project's files answer the page's looks. While a look has not answered for a while (a disk that
    // stalls), what the page says above the rest.
    std::string diskNote;

    bool operator==(const ProjectTabStatusDTO&) const = default;
};

// "Up to date", "Obsolete" or "Not found".
std::string lastBuildStateText(std::int32_t lastBuildState);
// The text of a build status: "Build queued", "Building... 42%", ...; empty for status 0 and for any status beyond
// the known ones. A negative progress (an unreadable answer) shows no percentage.
std::string buildStatusText(const ProjectTabStatusDTO& status);
// "Left out: <circuit>: <reason>": how the page names a circuit that its port use does not count.
std::string leftOutText(const LeftOutCircuit& circuit);
// "Left out: the <kind> folder: <reason>": how the page names a kind whose folder could not be listed.
std::string leftOutKindText(const std::string& kind, const std::string& reason);
// "No circuit to build: <reason>": how the page says that a Build would make no circuit.
std::string noTopCircuitText(const std::string& reason);
