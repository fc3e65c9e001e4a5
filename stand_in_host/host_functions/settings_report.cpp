#include "stand_in_host/host_functions/settings_report.h"

#include <cstdio>

#include "plugin/settings_summary.h"
#include "stand_in_host/platform/shift_jis.h"

std::string PrintSettingsInForce(const std::string& modulePath) {
  const SettingsSummary summary = SummariseSettings(modulePath);
  if (!summary.fault.empty()) return summary.fault;
  std::printf("settings file: %s%s\n", summary.path.c_str(),
              summary.fileFound ? "" : " (not there: build defaults)");
  for (const SummarisedKey& key : summary.keys) {
    std::string entries;
    for (const std::string& entry : key.entries) {
      if (!entries.empty()) entries += ' ';
      entries += ShiftJisToUtf8(entry);
    }
    std::printf("%s: %s (%s)\n", key.name.c_str(), entries.c_str(),
                key.fromFile ? "settings file" : "build default");
  }
  return {};
}
