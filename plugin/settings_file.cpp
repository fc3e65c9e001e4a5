#include "plugin/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "digest/message_header.h"
#include "tessarune/build_settings.h"
#include "win32_stand_in/win32_api.h"

static_assert(sizeof TESSARUNE_MAILING_LIST_ADDRESS > 1 &&
                  sizeof TESSARUNE_LIST_SERVICE_DOMAIN_A > 1 &&
                  sizeof TESSARUNE_LIST_SERVICE_DOMAIN_B > 1,
              "an empty detection setting would recognise every header");

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr char kCommentStart = ';';

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The pieces one after another. (Built by appending: GCC 12 warns wrongly about
// "literal" + std::string on 32-bit targets.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

std::string Quoted(std::string_view text) { return Joined({"\"", text, "\""}); }

// The entries of a value, separated by spaces or tabs. Shift-JIS is safe to split so: no
// second byte of a character is a space or a tab.
std::vector<std::string> Entries(std::string_view value) {
  std::vector<std::string> entries;
  for (std::size_t at = value.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const std::size_t end = std::min(value.find_first_of(kBlanks, at), value.size());
    entries.emplace_back(value.substr(at, end - at));
    at = value.find_first_not_of(kBlanks, end);
  }
  return entries;
}

// The fault in a key's entries, if any.
std::optional<std::string> EntryFault(const SettingsKey& key,
                                      const std::vector<std::string>& entries) {
  if (entries.empty()) return Joined({"empty value for ", key.name});
  for (const std::string& entry : entries) {
    if (!entry.starts_with(key.entryStart) || entry.size() == key.entryStart.size()) {
      return Joined({key.name, " entry ", Quoted(entry), " is not ", key.entryForm});
    }
  }
  return std::nullopt;
}

// The fault of one "name = value" line of the [detect] section, if any; else its key's
// entries replace the key's settings.
std::optional<std::string> TakeKeyLine(std::string_view line, std::size_t equals,
                                       SettingsInForce& in) {
  const std::string_view name = Trim(line.substr(0, equals));
  if (name.empty()) return "no key before \"=\"";
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    const SettingsKey& key = kSettingsKeys[i];
    if (!EqualsIgnoringCase(name, key.name)) continue;
    if (in.fromFile[i]) return Joined({key.name, " is given twice"});
    std::vector<std::string> entries = Entries(line.substr(equals + 1));
    if (std::optional<std::string> fault = EntryFault(key, entries)) return fault;
    in.settings.*key.entries = std::move(entries);
    in.fromFile[i] = true;
    return std::nullopt;
  }
  return Joined({"unknown key ", Quoted(name)});
}

// The folder part of a module's file name, separator included. In the ANSI code page the
// second byte of a character may be a backslash, so the name is read a character at a time.
std::string_view FolderOf(std::string_view path) {
  std::size_t folderEnd = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      folderEnd = i + 1;
    }
  }
  return path.substr(0, folderEnd);
}

std::string ReadError(int error) { return Joined({"cannot be read: ", std::strerror(error)}); }

}  // namespace

DetectionSettings DefaultDetectionSettings() {
  return {{"@" TESSARUNE_LIST_SERVICE_DOMAIN_A, "@" TESSARUNE_LIST_SERVICE_DOMAIN_B},
          {TESSARUNE_MAILING_LIST_ADDRESS}};
}

std::optional<SettingsFault> ParseSettings(std::string_view text, SettingsInForce& in) {
  bool inSection = false;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    const std::size_t lineFeed = text.find('\n', start);
    const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line[0] == kCommentStart) continue;

    std::optional<std::string> fault;
    if (line[0] == '[') {
      if (!line.ends_with(']')) {
        fault = "section line without \"]\"";
      } else if (const std::string_view name = Trim(line.substr(1, line.size() - 2));
                 !EqualsIgnoringCase(name, kSettingsSection)) {
        fault = Joined({"unknown section [", name, "]"});
      }
      inSection = true;
    } else if (const std::size_t equals = line.find('='); equals == std::string_view::npos) {
      fault = "line without \"=\"";
    } else if (!inSection) {
      fault = Joined({"key outside the [", kSettingsSection, "] section"});
    } else {
      fault = TakeKeyLine(line, equals, in);
    }
    if (fault) return SettingsFault{number, std::move(*fault)};
  }
  return std::nullopt;
}

SettingsLocation LocateSettingsFile(std::string_view modulePath) {
  const char* named = std::getenv(kSettingsFileVariable);
  if (named != nullptr && named[0] != '\0') return {named, true};
  if (modulePath.empty()) return {};
  return {Joined({FolderOf(modulePath), kSettingsFileName}), false};
}

SettingsInForce ReadSettings(const SettingsLocation& location) {
  SettingsInForce in;
  in.path = location.path;
  if (location.path.empty()) {
    in.fault = SettingsFault{0, "the folder of the plug-in module cannot be found"};
    return in;
  }
  std::FILE* file = std::fopen(location.path.c_str(), "rb");
  if (file == nullptr) {
    if (errno != ENOENT || location.named) in.fault = SettingsFault{0, ReadError(errno)};
    return in;
  }
  // One byte more than allowed tells a file that is too large.
  std::string text(kSettingsFileLimit + 1, '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  const int readErrno = errno;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  in.fileFound = true;
  if (failed) {
    in.fault = SettingsFault{0, ReadError(readErrno)};
  } else if (got > kSettingsFileLimit) {
    in.fault =
        SettingsFault{0, Joined({"larger than ", std::to_string(kSettingsFileLimit), " bytes"})};
  } else {
    text.resize(got);
    in.fault = ParseSettings(text, in);
  }
  return in;
}

std::string DescribeFault(const SettingsInForce& in) {
  if (!in.fault) return {};
  const std::string line = in.fault->line > 0 ? Joined({":", std::to_string(in.fault->line)}) : "";
  return Joined({in.path.empty() ? kSettingsFileName : in.path, line, ": ", in.fault->what});
}
