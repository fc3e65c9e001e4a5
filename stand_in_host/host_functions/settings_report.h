// The plug-in's detection settings, as the stand-in host handles them: `--settings FILE`
// points the plug-in at another settings file than the one beside its module, and `info`
// reports the settings in force and where they came from.
#pragma once

#include <string>

// From now on the plug-in reads its settings from `file`. It is told so through its
// variable TESSARUNE_SETTINGS_FILE, which this process sets for itself (and which the mail
// client never sets).
void UseSettingsFile(const std::string& file);

// Prints the settings the plug-in at `modulePath` finds in force, with where each came
// from. Returns what is wrong with the settings file, empty when it can be used.
std::string PrintSettingsInForce(const std::string& modulePath);
