/*
 * Reads the settings once and copies the outcome, a fault's description included, into plain
 * strings and lists for the host.
 */
#include "plugin/settings_summary.h"

#include <cstddef>

#include "plugin/settings_file.h"

SettingsSummary SummariseSettings(std::string_view modulePath, const std::string& settingsFile) {
  const SettingsInForce in =
      settingsFile.empty()
          ? ReadSettings(LocateSettingsFile(WidePath(modulePath)), WhenMissing::kDefaults)
          : ReadSettings(settingsFile, WhenMissing::kFault);
  SettingsSummary summary;
  summary.path = in.path;
  summary.fileFound = in.fileFound;
  summary.text = in.text;
  // A fault does not end the summary: path, text and keys are filled in all the same.
  if (in.fault) summary.fault = DescribeFault(in);
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    summary.keys.push_back({std::string(kSettingsKeys[i].name),
                            in.settings.*kSettingsKeys[i].entries, in.fromFile[i]});
  }
  return summary;
}

std::string_view SettingsFileName() { return kSettingsFileName; }
