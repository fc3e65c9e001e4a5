#include "stand_in_host/host_functions/settings_report.h"

#include <cstdio>
#include <cstdlib>

#include "plugin/settings_file.h"
#include "stand_in_host/platform/shift_jis.h"

void UseSettingsFile(const std::string& file) {
#ifdef _WIN32
  // The C runtime the plug-in reads its environment through is this program's too.
  _putenv((std::string(kSettingsFileVariable) + "=" + file).c_str());
#else
  setenv(kSettingsFileVariable, file.c_str(), 1);
#endif
}

std::string PrintSettingsInForce(const std::string& modulePath) {
  const SettingsInForce in = ReadSettings(LocateSettingsFile(modulePath));
  if (in.fault) return DescribeFault(in);
  std::printf("settings file: %s%s\n", in.path.c_str(),
              in.fileFound ? "" : " (not there: build defaults)");
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    std::string entries;
    for (const std::string& entry : in.settings.*kSettingsKeys[i].entries) {
      if (!entries.empty()) entries += ' ';
      entries += ShiftJisToUtf8(entry);
    }
    std::printf("%s: %s (%s)\n", std::string(kSettingsKeys[i].name).c_str(), entries.c_str(),
                in.fromFile[i] ? "settings file" : "build default");
  }
  return {};
}
