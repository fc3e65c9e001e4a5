// The plug-in's detection settings as its host sees them: all that the stand-in host takes
// from the settings code, so that it reports (`tessarune info`) the very settings the
// plug-in would split with, and can hand the plug-in another settings file to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One key of the settings and its entries in force, in Shift-JIS as the file has them.
struct SummarisedKey {
  std::string name;
  std::vector<std::string> entries;
  bool fromFile = false;  // else the build gave them
};

struct SettingsSummary {
  std::string path;  // the settings file looked for
  bool fileFound = false;
  std::string text;  // the file's bytes, as read
  std::vector<SummarisedKey> keys;
  std::string fault;  // what is wrong with the settings file (Shift-JIS), empty when it can be used
};

// The settings that the plug-in whose module file is `modulePath` finds in force; or, when
// `settingsFile` is given, those of that file, whose absence is then a fault.
SettingsSummary SummariseSettings(std::string_view modulePath, const std::string& settingsFile);

// The name of the settings file the plug-in reads beside its module.
std::string_view SettingsFileName();
