// The detection settings in force when the split command runs: the build defaults, or what
// the settings file gives. The file is tessarune.ini in the folder of the plug-in module,
// in the Windows ini form, in Shift-JIS, as Notepad saves it ("ANSI"):
//
//   ; comment lines and blank lines are allowed
//   [detect]
//   list-service = @egroups.co.jp @yahoogroups.com   ; a comment may follow a value
//   mailing-list = palmware-ml@ml.so-net.ne.jp
//
// Each key takes one or more entries, separated by spaces, tabs or full-width spaces; a
// value in quotes, or an entry in quotes, is taken without them. A ";" starts a comment,
// and so does a "#" at the start of a line or after a blank ("#" inside an address is the
// address's). The domain of an entry the file gives is matched in any case, as mail domains
// are; the build's own entries are matched byte for byte wherever they come from. A key the file does not
// give, or a file that is not there, leaves the build default. Section and key names are
// matched without regard to case, as Windows does. Each entry must have the form of what
// it names. A file that cannot be read, is not a file, or is malformed is not guessed at:
// it is a fault, named in Japanese with its line, and nothing is split.
//
// The module reads only the file beside itself, whatever its environment says: nothing
// but the file the user put there can change what it splits. The stand-in host reads
// files with the same code to report the settings in force and to check a file it is
// asked to put beside a copy of the module.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/detection_settings.h"

inline constexpr char kSettingsFileName[] = "tessarune.ini";
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;
inline constexpr std::string_view kSettingsSection = "detect";

// The detection settings of the build (its CMake cache variables).
DetectionSettings DefaultDetectionSettings();

// Whether `entry` is a list-service domain written "@domain".
bool IsListServiceDomain(std::string_view entry);
// Whether `entry` is a mailing-list address "local@domain".
bool IsMailingListAddress(std::string_view entry);

// One key of the [detect] section and the settings it replaces.
struct SettingsKey {
  std::string_view name;
  std::vector<std::string> DetectionSettings::*entries;
  bool (*hasItsForm)(std::string_view entry);
  const char* formFault;  // follows `key の "entry"` in the fault of an entry without the form
};

// はドメイン (@domain) ではありません ("is not a domain (@domain)")
inline constexpr char kNotADomainText[] =
    " \x82\xcd\x83\x68\x83\x81\x83\x43\x83\x93 (@domain) "
    "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// はメールアドレス (local@domain) ではありません ("is not an address (local@domain)")
inline constexpr char kNotAnAddressText[] =
    " \x82\xcd\x83\x81\x81\x5b\x83\x8b\x83\x41\x83\x68\x83\x8c\x83\x58 (local@domain) "
    "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

inline constexpr std::array<SettingsKey, 2> kSettingsKeys = {{
    {"list-service", &DetectionSettings::listServiceDomains, IsListServiceDomain, kNotADomainText},
    {"mailing-list", &DetectionSettings::mailingListAddresses, IsMailingListAddress,
     kNotAnAddressText},
}};

// What is wrong with a settings file: Shift-JIS text.
struct SettingsFault {
  int line;  // from 1; 0 when the fault is the file's as a whole
  std::string what;
};

struct SettingsInForce {
  std::string path;  // the settings file looked for
  bool fileFound = false;
  std::string text;  // the file's bytes, as read
  DetectionSettings settings = DefaultDetectionSettings();
  std::array<bool, kSettingsKeys.size()> fromFile{};  // per key: the file gave it
  std::optional<SettingsFault> fault;                 // when set, nothing may be split
};

// File names go to the system in wide characters, which hold the name of any folder (the
// ANSI code page cannot: a Hangul folder name comes out as "?" there, "Zoë" as another
// folder's "Zoe"). Names are shown in the ANSI code page, as the boxes show every text.
std::wstring WidePath(std::string_view ansiPath);
std::string AnsiPath(std::wstring_view widePath);

// Where the settings file of the module file `modulePath` is: tessarune.ini in its folder;
// empty when the module's path is not known.
std::wstring LocateSettingsFile(std::wstring_view modulePath);

// Whether a settings file that is not there is a fault, or leaves the defaults.
enum class WhenMissing { kDefaults, kFault };

// Reads the settings file `path` (empty: its folder is not known, a fault), named by its
// ANSI form in a fault.
SettingsInForce ReadSettings(const std::wstring& path, WhenMissing whenMissing);
// The same for a name in the ANSI code page, as the stand-in host is given it; a fault
// names it as given.
SettingsInForce ReadSettings(const std::string& path, WhenMissing whenMissing);

// Parses the text of a settings file into `in`. Returns the first fault, if any; the
// settings are then not to be used.
std::optional<SettingsFault> ParseSettings(std::string_view text, SettingsInForce& in);

// The fault named with its file and line: "path:3: what", or "path: what".
std::string DescribeFault(const SettingsInForce& in);

// How reading a file went, told by the system's part (settings_file_posix.cpp,
// settings_file_windows.cpp). A file that another program holds open without letting
// others read it (Windows only) is kInUse.
enum class FileReading { kRead, kMissing, kNotAFile, kDenied, kInUse, kFailed };
struct FileRead {
  FileReading outcome;
  unsigned long error = 0;  // the system's error number, for kFailed
};

// Reads at most `limit` bytes of the file `path` into `bytes`, only when it is a regular
// file: anything else (a directory, a FIFO, a device) is kNotAFile, found without waiting
// for it, since a FIFO nobody writes would hold the host's thread forever.
FileRead ReadRegularFile(const std::wstring& path, std::size_t limit, std::string& bytes);
