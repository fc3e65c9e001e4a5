// The detection settings in force when the split command runs: the build defaults, or what
// the settings file gives. The file is tessarune.ini in the folder of the plug-in module,
// in the Windows ini form, in Shift-JIS:
//
//   ; comment lines and blank lines are allowed
//   [detect]
//   list-service = @egroups.co.jp @yahoogroups.com
//   mailing-list = palmware-ml@ml.so-net.ne.jp
//
// Each key takes one or more entries, separated by spaces; a key the file does not give,
// or a file that is not there, leaves the build default. Section and key names are matched
// without regard to case, as Windows does. A file that cannot be read or is malformed is
// not guessed at: it is a fault, and nothing is split.
//
// The stand-in host uses this too, to report the settings in force, and to point the
// plug-in at another file (TESSARUNE_SETTINGS_FILE); the mail client never sets that
// variable, so there the file beside the module is read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/detection_settings.h"

inline constexpr char kSettingsFileName[] = "tessarune.ini";
inline constexpr char kSettingsFileVariable[] = "TESSARUNE_SETTINGS_FILE";
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;
inline constexpr std::string_view kSettingsSection = "detect";

// The detection settings of the build (its CMake cache variables).
DetectionSettings DefaultDetectionSettings();

// One key of the [detect] section and the settings it replaces.
struct SettingsKey {
  std::string_view name;
  std::vector<std::string> DetectionSettings::*entries;
  std::string_view entryStart;  // what each entry begins with and does not end at, if anything
  std::string_view entryForm;   // how the entries are named in a fault
};
inline constexpr std::array<SettingsKey, 2> kSettingsKeys = {{
    {"list-service", &DetectionSettings::listServiceDomains, "@", "@domain"},
    {"mailing-list", &DetectionSettings::mailingListAddresses, "", "address"},
}};

// What is wrong with a settings file.
struct SettingsFault {
  int line;  // from 1; 0 when the fault is the file's as a whole
  std::string what;
};

struct SettingsInForce {
  std::string path;  // the settings file looked for
  bool fileFound = false;
  DetectionSettings settings = DefaultDetectionSettings();
  std::array<bool, kSettingsKeys.size()> fromFile{};  // per key: the file gave it
  std::optional<SettingsFault> fault;                 // when set, nothing may be split
};

// Where the settings file is: the file TESSARUNE_SETTINGS_FILE names, which must then be
// there; else tessarune.ini in the folder of the module file `modulePath` (empty when that
// is not known, which is a fault).
struct SettingsLocation {
  std::string path;
  bool named = false;  // by the variable
};
SettingsLocation LocateSettingsFile(std::string_view modulePath);

// Reads the settings file at `location`; a file that is not there leaves the defaults.
SettingsInForce ReadSettings(const SettingsLocation& location);

// Parses the text of a settings file into `in`. Returns the first fault, if any; the
// settings are then not to be used.
std::optional<SettingsFault> ParseSettings(std::string_view text, SettingsInForce& in);

// The fault named with its file and line: "path:3: what", or "path: what".
std::string DescribeFault(const SettingsInForce& in);
