// The plug-in's detection settings, as the stand-in host handles them: `--settings FILE`
// has the plug-in read another settings file than the one beside its module, and `info`
// reports the settings in force and where they came from.
#pragma once

#include <string>

// The plug-in reads only the tessarune.ini beside its module, and nothing in its
// environment can change that. So for `--settings FILE` this host reads and checks FILE
// the way the plug-in does, then makes a private folder holding a copy of `module` and
// FILE's bytes as tessarune.ini, and the plug-in is loaded from there; the folder is
// removed when the program ends. Returns the copy's path, or empty with `error` saying
// what is wrong with FILE or the copy; `moduleUnusable` tells that it was the module that
// could not be read.
std::string ModuleReadingSettings(const std::string& module, const std::string& settingsFile,
                                  std::string& error, bool& moduleUnusable);

// Prints the settings in force for the plug-in at `modulePath`, or from `settingsFile` when
// that is given, with where each came from. Returns what is wrong with the settings file,
// empty when it can be used.
std::string PrintSettingsInForce(const std::string& modulePath, const std::string& settingsFile);
