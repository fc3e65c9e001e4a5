#include "plugin/settings_summary.h"

#include <cstddef>
#include <cstdlib>

#include "plugin/settings_file.h"

SettingsSummary SummariseSettings(std::string_view modulePath) {
  const SettingsInForce in = ReadSettings(LocateSettingsFile(modulePath));
  SettingsSummary summary;
  summary.path = in.path;
  summary.fileFound = in.fileFound;
  if (in.fault) summary.fault = DescribeFault(in);
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    summary.keys.push_back({std::string(kSettingsKeys[i].name),
                            in.settings.*kSettingsKeys[i].entries, in.fromFile[i]});
  }
  return summary;
}

void UseSettingsFile(const std::string& file) {
#ifdef _WIN32
  // The C runtime the plug-in reads its environment through is this program's too.
  _putenv((std::string(kSettingsFileVariable) + "=" + file).c_str());
#else
  setenv(kSettingsFileVariable, file.c_str(), 1);
#endif
}
