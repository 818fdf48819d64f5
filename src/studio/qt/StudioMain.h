#pragma once

#include <functional>

class Builder;
class QtUIBuilder;

// The program: sets up logging, builds the toolkit side with the light theme and the studio over it, reopens the
// configured projects, starts the unit discovery and runs the main window until it is closed; then takes everything
// down, the tabs and units before the services and the window last. Returns 0.
//
// `started`, when given, is called once everything stands, just before the event loop runs (tests watch the running
// studio from there).
int runStudio(int argc, char** argv, const std::function<void(Builder&, QtUIBuilder&)>& started = {});

// Ends the program with `code` once runStudio has returned, everything saved: threads still reading a disk that stalls
// are waited for half a second at most, and the process then ends without them (finishing_threads::exitWithin).
[[noreturn]] void endStudio(int code);
