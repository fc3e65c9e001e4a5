#include "plugin/settings_file.h"

#include <algorithm>
#include <initializer_list>

#include "digest/mail/message_header.h"
#include "digest/mail/shift_jis.h"
#include "tessarune/build_settings.h"
#include "win32_stand_in/win32_api.h"

static_assert(sizeof TESSARUNE_MAILING_LIST_ADDRESS > 1 &&
                  sizeof TESSARUNE_LIST_SERVICE_DOMAIN_A > 1 &&
                  sizeof TESSARUNE_LIST_SERVICE_DOMAIN_B > 1,
              "an empty detection setting would recognise every header");

namespace {

// The faults' texts, Shift-JIS; names and entries from the file go between them.

// セクションの行に "]" がありません ("a section line without "]"")
constexpr char kSectionNotClosedText[] =
    "\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93\x82\xcc\x8d\x73\x82\xc9 \"]\" "
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// セクションの行の "]" の後ろに文字があります ("text after the "]" of a section line")
constexpr char kTextAfterSectionText[] =
    "\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93\x82\xcc\x8d\x73\x82\xcc \"]\" "
    "\x82\xcc\x8c\xe3\x82\xeb\x82\xc9\x95\xb6\x8e\x9a\x82\xaa\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb7";
// 不明なセクション [name] です ("unknown section [name]")
constexpr char kUnknownSectionText[] =
    "\x95\x73\x96\xbe\x82\xc8\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93 [";
constexpr char kUnknownSectionEnd[] = "] \x82\xc5\x82\xb7";
// "=" のない行です ("a line without "="")
constexpr char kNoEqualsSignText[] = "\"=\" \x82\xcc\x82\xc8\x82\xa2\x8d\x73\x82\xc5\x82\xb7";
// セクションの外にキーがあります, after "[detect] " ("a key outside the [detect] section")
constexpr char kKeyOutsideText[] =
    " \x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93\x82\xcc\x8a\x4f\x82\xc9\x83\x4c\x81\x5b\x82\xaa"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb7";
// "=" の前にキーがありません ("no key before "="")
constexpr char kNoKeyText[] =
    "\"=\" "
    "\x82\xcc\x91\x4f\x82\xc9\x83\x4c\x81\x5b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// 不明なキー "name" です ("unknown key "name"")
constexpr char kUnknownKeyText[] = "\x95\x73\x96\xbe\x82\xc8\x83\x4c\x81\x5b ";
constexpr char kUnknownKeyEnd[] = " \x82\xc5\x82\xb7";
// が2回指定されています, after the key ("is given twice")
constexpr char kGivenTwiceText[] =
    " \x82\xaa"
    "2\x89\xf1\x8e\x77\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// の値が空です, after the key ("the value is empty")
constexpr char kEmptyValueText[] = " \x82\xcc\x92\x6c\x82\xaa\x8b\xf3\x82\xc5\x82\xb7";
// の, between the key and its entry ("of")
constexpr char kEntryOfText[] = " \x82\xcc ";
// バイトを超えています, after the limit ("is over ... bytes")
constexpr char kTooLargeText[] =
    " \x83\x6f\x83\x43\x83\x67\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// 読み込めません: ("cannot be read:"), then why
constexpr char kCannotBeReadText[] = "\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: ";
// ファイルがありません ("there is no such file")
constexpr char kMissingText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// ほかのプログラムが使用中です ("another program is using it")
constexpr char kInUseText[] =
    "\x82\xd9\x82\xa9\x82\xcc\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xaa"
    "\x8e\x67\x97\x70\x92\x86\x82\xc5\x82\xb7";
// 読み取りが許可されていません ("reading it is not permitted")
constexpr char kDeniedText[] =
    "\x93\xc7\x82\xdd\x8e\xe6\x82\xe8\x82\xaa\x8b\x96\x89\xc2\x82\xb3\x82\xea\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb9\x82\xf1";
// エラー番号 N ("error number N")
constexpr char kErrorNumberText[] = "\x83\x47\x83\x89\x81\x5b\x94\xd4\x8d\x86 ";
// 通常のファイルではありません ("not a regular file")
constexpr char kNotAFileText[] =
    "\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb9\x82\xf1";
// プラグインのフォルダがわかりません ("the plug-in's folder is not known")
constexpr char kFolderUnknownText[] =
    "\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xaa"
    "\x82\xed\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// UTF-16 で保存されています。ANSI (Shift-JIS) で保存し直してください ("saved as UTF-16:
// save it again as ANSI (Shift-JIS)")
constexpr char kUtf16Text[] =
    "UTF-16 \x82\xc5\x95\xdb\x91\xb6\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42"
    "ANSI (Shift-JIS) \x82\xc5\x95\xdb\x91\xb6\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";
// NUL 文字 (0x00) があります ("there is a NUL character (0x00)"), at its line
constexpr char kNulText[] = "NUL \x95\xb6\x8e\x9a (0x00) \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7";
// 改行が CR だけです。ANSI (Shift-JIS) で保存し直してください ("its line ends are CR
// alone: save it again as ANSI (Shift-JIS)")
constexpr char kCarriageReturnsText[] =
    "\x89\xfc\x8d\x73\x82\xaa CR \x82\xbe\x82\xaf\x82\xc5\x82\xb7\x81\x42"
    "ANSI (Shift-JIS) \x82\xc5\x95\xdb\x91\xb6\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";

// What Notepad writes before the text of a file saved as UTF-8, and as UTF-16.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

constexpr std::string_view kFullWidthSpace = "\x81\x40";  // U+3000

// The length of the character at `at`, a character boundary.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && IsShiftJisLeadByte(static_cast<unsigned char>(text[at])) &&
                 IsShiftJisTrailByte(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}

// Where the one-byte character `wanted` first is, or npos.
std::size_t FindCharacter(std::string_view text, char wanted) {
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) {
    if (text[at] == wanted) return at;
  }
  return std::string_view::npos;
}

// The length of the blank at `at`, a character boundary: a space, a tab or a full-width
// space; 0 when there is none.
std::size_t BlankLength(std::string_view text, std::size_t at) {
  if (text[at] == ' ' || text[at] == '\t') return 1;
  return text.substr(at).starts_with(kFullWidthSpace) ? kFullWidthSpace.size() : 0;
}

std::string_view Trim(std::string_view text) {
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = BlankLength(text, at);
    const std::size_t length = blank > 0 ? blank : CharacterLength(text, at);
    if (blank == 0) {
      if (first == std::string_view::npos) first = at;
      end = at + length;
    }
    at += length;
  }
  return first == std::string_view::npos ? std::string_view() : text.substr(first, end - first);
}

// Where the line's comment starts, or npos: at a ";", or at a "#" that begins the line or
// follows a blank ("#" is a character of addresses, "list#1@example.jp").
std::size_t CommentStart(std::string_view line) {
  bool afterBlank = true;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t blank = BlankLength(line, at);
    if (line[at] == ';' || (line[at] == '#' && afterBlank)) return at;
    afterBlank = blank > 0;
    at += blank > 0 ? blank : CharacterLength(line, at);
  }
  return std::string_view::npos;
}

std::string_view WithoutComment(std::string_view line) {
  return line.substr(0, CommentStart(line));
}

// `text` without the quotes around it, if it has a pair.
std::string_view Unquoted(std::string_view text) {
  const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                      text.back() == text.front();
  return quoted ? text.substr(1, text.size() - 2) : text;
}

// The pieces one after another. (Built by appending: GCC 12 warns wrongly about
// "literal" + std::string on 32-bit targets.)
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

std::string Quoted(std::string_view text) { return Joined({"\"", text, "\""}); }

// The entries of a value, in quotes or not, separated by blanks.
std::vector<std::string> Entries(std::string_view value) {
  value = Unquoted(Trim(value));
  std::vector<std::string> entries;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t blank = at == value.size() ? 1 : BlankLength(value, at);
    if (blank > 0 && start != std::string_view::npos) {
      entries.emplace_back(Unquoted(value.substr(start, at - start)));
      start = std::string_view::npos;
    } else if (blank == 0 && start == std::string_view::npos) {
      start = at;
    }
    at += blank > 0 ? blank : CharacterLength(value, at);
  }
  return entries;
}

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A domain name: labels of letters, digits and inner hyphens, joined by dots.
bool IsDomain(std::string_view domain) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label = domain.substr(start, dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsAsciiLetterOrDigit(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The part of an address before its "@": printable, no quotes (a quote left over from a
// value whose pair is missing), Shift-JIS characters allowed.
bool IsLocalPart(std::string_view local) {
  if (local.empty()) return false;
  for (char c : local) {
    const auto value = static_cast<unsigned char>(c);
    if (value <= 0x20 || value == 0x7F || c == '"' || c == '\'') return false;
  }
  return true;
}

// The fault in a key's entries, if any.
std::optional<std::string> EntryFault(const SettingsKey& key,
                                      const std::vector<std::string>& entries) {
  if (entries.empty()) return Joined({key.name, kEmptyValueText});
  for (const std::string& entry : entries) {
    if (!key.hasItsForm(entry))
      return Joined({key.name, kEntryOfText, Quoted(entry), key.formFault});
  }
  return std::nullopt;
}

// The fault of one "name = value" line of the [detect] section, if any; else its key's
// entries replace the key's settings.
std::optional<std::string> TakeKeyLine(std::string_view line, std::size_t equals,
                                       SettingsInForce& in) {
  const std::string_view name = Trim(line.substr(0, equals));
  if (name.empty()) return kNoKeyText;
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    const SettingsKey& key = kSettingsKeys[i];
    if (!EqualsIgnoringCase(name, key.name)) continue;
    if (in.fromFile[i]) return Joined({key.name, kGivenTwiceText});
    std::vector<std::string> entries = Entries(line.substr(equals + 1));
    if (std::optional<std::string> fault = EntryFault(key, entries)) return fault;
    in.settings.*key.entries = std::move(entries);
    in.fromFile[i] = true;
    return std::nullopt;
  }
  return Joined({kUnknownKeyText, Quoted(name), kUnknownKeyEnd});
}

// The fault of one line, if any.
std::optional<std::string> TakeLine(std::string_view line, bool& inSection, SettingsInForce& in) {
  if (line[0] == '[') {
    inSection = true;
    const std::size_t close = FindCharacter(line, ']');
    if (close == std::string_view::npos) return kSectionNotClosedText;
    if (close + 1 != line.size()) return kTextAfterSectionText;
    const std::string_view name = Trim(line.substr(1, close - 1));
    if (!EqualsIgnoringCase(name, kSettingsSection)) {
      return Joined({kUnknownSectionText, name, kUnknownSectionEnd});
    }
    return std::nullopt;
  }
  const std::size_t equals = FindCharacter(line, '=');
  if (equals == std::string_view::npos) return kNoEqualsSignText;
  if (!inSection) return Joined({"[", kSettingsSection, "]", kKeyOutsideText});
  return TakeKeyLine(line, equals, in);
}

// Whether `text` is UTF-16: it has a byte order mark, or one of its first two bytes is NUL,
// as when it starts with an ASCII character in UTF-16 (a "[", a ";", a key's letter).
bool IsUtf16(std::string_view text) {
  return text.starts_with(kUtf16LittleEndianMark) || text.starts_with(kUtf16BigEndianMark) ||
         (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'));
}

// The number of the line that holds the byte at `at`, from 1.
int LineOf(std::string_view text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The fault of a file saved in a form other than Shift-JIS text with CR LF or LF line
// ends, if it is one: read as Shift-JIS, UTF-16 would be one line of noise, and CR-only
// line ends one long line. A NUL in a Shift-JIS file (an editor's or a disk's leftover)
// is named where it is.
std::optional<SettingsFault> EncodingFault(std::string_view text) {
  if (IsUtf16(text)) return SettingsFault{0, kUtf16Text};
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return SettingsFault{LineOf(text, nul), kNulText};
  }
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != '\n') {
      return SettingsFault{0, kCarriageReturnsText};
    }
  }
  return std::nullopt;
}

// The folder part of a module's file name, separator included.
std::wstring_view FolderOf(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return path.substr(0, separator == std::wstring_view::npos ? 0 : separator + 1);
}

SettingsFault CannotBeRead(std::string_view why) {
  return SettingsFault{0, Joined({kCannotBeReadText, why})};
}

}  // namespace

DetectionSettings DefaultDetectionSettings() {
  return {{"@" TESSARUNE_LIST_SERVICE_DOMAIN_A, "@" TESSARUNE_LIST_SERVICE_DOMAIN_B},
          {TESSARUNE_MAILING_LIST_ADDRESS},
          {"@" TESSARUNE_LIST_SERVICE_DOMAIN_A, "@" TESSARUNE_LIST_SERVICE_DOMAIN_B,
           TESSARUNE_MAILING_LIST_ADDRESS}};
}

bool IsListServiceDomain(std::string_view entry) {
  return entry.starts_with('@') && IsDomain(entry.substr(1));
}

bool IsMailingListAddress(std::string_view entry) {
  const std::size_t at = FindCharacter(entry, '@');
  return at != std::string_view::npos && IsLocalPart(entry.substr(0, at)) &&
         IsDomain(entry.substr(at + 1));
}

std::optional<SettingsFault> ParseSettings(std::string_view text, SettingsInForce& in) {
  if (std::optional<SettingsFault> fault = EncodingFault(text)) return fault;
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  bool inSection = false;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    const std::size_t lineFeed = text.find('\n', start);
    const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trim(WithoutComment(line));
    if (line.empty()) continue;
    if (std::optional<std::string> fault = TakeLine(line, inSection, in)) {
      return SettingsFault{number, std::move(*fault)};
    }
  }
  return std::nullopt;
}

std::wstring WidePath(std::string_view ansiPath) {
  const auto convert = [&](wchar_t* wide, int size) {
    return MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), static_cast<int>(ansiPath.size()), wide,
                               size);
  };
  std::wstring wide(static_cast<std::size_t>(convert(nullptr, 0)), L'\0');
  convert(wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string AnsiPath(std::wstring_view widePath) {
  // A character the code page lacks is shown as "?", never as a look-alike ("Zoë" as
  // "Zoe"), which would name another folder.
  const auto convert = [&](char* ansi, int size) {
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, widePath.data(),
                               static_cast<int>(widePath.size()), ansi, size, nullptr, nullptr);
  };
  std::string ansi(static_cast<std::size_t>(convert(nullptr, 0)), '\0');
  convert(ansi.data(), static_cast<int>(ansi.size()));
  return ansi;
}

std::wstring LocateSettingsFile(std::wstring_view modulePath) {
  if (modulePath.empty()) return {};
  std::wstring path(FolderOf(modulePath));
  for (const char c : std::string_view(kSettingsFileName)) path += static_cast<wchar_t>(c);
  return path;
}

SettingsInForce ReadSettings(const std::string& path, WhenMissing whenMissing) {
  SettingsInForce in = ReadSettings(WidePath(path), whenMissing);
  in.path = path;
  return in;
}

SettingsInForce ReadSettings(const std::wstring& path, WhenMissing whenMissing) {
  SettingsInForce in;
  in.path = AnsiPath(path);
  if (path.empty()) {
    in.fault = SettingsFault{0, kFolderUnknownText};
    return in;
  }
  // One byte more than allowed tells a file that is too large.
  const FileRead read = ReadRegularFile(path, kSettingsFileLimit + 1, in.text);
  in.fileFound = read.outcome != FileReading::kMissing;
  switch (read.outcome) {
    case FileReading::kMissing:
      if (whenMissing == WhenMissing::kFault) in.fault = CannotBeRead(kMissingText);
      break;
    case FileReading::kNotAFile:
      in.fault = SettingsFault{0, kNotAFileText};
      break;
    case FileReading::kDenied:
      in.fault = CannotBeRead(kDeniedText);
      break;
    case FileReading::kInUse:
      in.fault = CannotBeRead(kInUseText);
      break;
    case FileReading::kFailed:
      in.fault = CannotBeRead(Joined({kErrorNumberText, std::to_string(read.error)}));
      break;
    case FileReading::kRead:
      if (in.text.size() > kSettingsFileLimit) {
        in.fault = SettingsFault{0, Joined({std::to_string(kSettingsFileLimit), kTooLargeText})};
      } else {
        in.fault = ParseSettings(in.text, in);
      }
      break;
  }
  return in;
}

std::string DescribeFault(const SettingsInForce& in) {
  if (!in.fault) return {};
  const std::string line = in.fault->line > 0 ? Joined({":", std::to_string(in.fault->line)}) : "";
  return Joined({in.path.empty() ? kSettingsFileName : in.path, line, ": ", in.fault->what});
}
