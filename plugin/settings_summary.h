// The plug-in's detection settings as its host sees them: all that the stand-in host takes
// from the settings code, so that it reports (`tessarune info`) the very settings the
// plug-in would split with, and can point the plug-in at another settings file.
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
  std::vector<SummarisedKey> keys;
  std::string fault;  // what is wrong with the settings file, empty when it can be used
};

// The settings that the plug-in whose module file is `modulePath` finds in force.
SettingsSummary SummariseSettings(std::string_view modulePath);

// From now on the plug-in reads its settings from `file`. It is told so through its
// variable TESSARUNE_SETTINGS_FILE, which this process sets for itself (and which the mail
// client never sets).
void UseSettingsFile(const std::string& file);
