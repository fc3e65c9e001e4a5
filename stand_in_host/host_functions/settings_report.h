// The plug-in's detection settings, as `info` reports them: the settings in force and
// where they came from.
#pragma once

#include <string>

// Prints the settings the plug-in at `modulePath` finds in force, with where each came
// from. Returns what is wrong with the settings file, empty when it can be used.
std::string PrintSettingsInForce(const std::string& modulePath);
