#pragma once

namespace ostrel_test {

// What every test program does before its first test: the user's real configuration out of reach (XDG_CONFIG_HOME
// on a fresh temporary folder, removed when the program ends), the log threshold the studio runs with (tests that
// check DEBUG lines lower it) and the process locale taken from the environment, as the studio's toolkit takes it.
void prepareTestEnvironment();

// The process locale taken from the environment, with the system's messages left in English.
void useTheEnvironmentsLocale();

} // namespace ostrel_test
