// The address is read the way RFC 5322 writes a From: field, leniently: the field may be
// folded over several lines and its name may be in any case; comments and white space
// are dropped; of a display name and an angle address the angle address counts; of
// several mailboxes the first; a group's name and a source route are left out. Display
// names may hold raw Shift-JIS text, whose second bytes include that of "\" and are never
// taken for a quoted pair.
#include "stand_in_host/stores/mbox_from_line.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "digest/mail/message_header.h"

namespace {

constexpr char kNoSender[] = "MAILER-DAEMON";

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t'; }

bool IsShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// The name may be followed by white space before its colon, as older mailers write it.
bool IsFromFieldName(std::string_view name) {
  while (!name.empty() && IsWhiteSpace(name.back())) name.remove_suffix(1);
  return EqualsIgnoringCase(name, "From");
}

// The value of the header's first From: field, its folded lines joined.
std::optional<std::string> FromFieldValue(std::string_view message) {
  std::optional<std::string> value;
  while (!message.empty()) {
    const std::size_t lineFeed = message.find('\n');
    std::string_view line = message.substr(0, lineFeed);
    message.remove_prefix(lineFeed == std::string_view::npos ? message.size() : lineFeed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) break;  // the end of the header
    if (IsWhiteSpace(line[0])) {
      if (value) *value += line;
      continue;
    }
    if (value) break;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IsFromFieldName(line.substr(0, colon))) {
      value = std::string(line.substr(colon + 1));
    }
  }
  return value;
}

// The first mailbox's address: its angle address when it has one, else all of it, without
// comments and white space outside quoted strings.
std::string AddressIn(std::string_view value) {
  std::string plain;
  std::string angle;
  bool quoted = false;
  bool inAngle = false;
  int commentDepth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool pair = i + 1 < value.size() && (IsShiftJisLeadByte(static_cast<unsigned char>(c)) ||
                                               (c == '\\' && (quoted || commentDepth > 0)));
    std::string& into = inAngle ? angle : plain;
    if (commentDepth > 0) {
      if (pair) {
        ++i;
      } else {
        commentDepth += c == '(' ? 1 : c == ')' ? -1 : 0;
      }
    } else if (pair) {
      into.append(value.substr(i++, 2));
    } else if (c == '"') {
      quoted = !quoted;
      into += c;
    } else if (quoted) {
      into += c;
    } else if (c == '(') {
      commentDepth = 1;
    } else if (c == '<' && !inAngle) {
      inAngle = true;
    } else if ((c == '>' && inAngle) || (c == ',' && !inAngle)) {
      break;
    } else if (c == ':') {
      into.clear();  // what came before was a group's name or a source route
    } else if (!IsWhiteSpace(c) && c != ';') {
      into += c;
    }
  }
  return inAngle ? angle : plain;
}

bool FitsTheLine(std::string_view address) {
  return !address.empty() &&
         std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

std::string EnvelopeSender(std::string_view message) {
  const std::optional<std::string> value = FromFieldValue(message);
  if (!value) return kNoSender;
  const std::string address = AddressIn(*value);
  return FitsTheLine(address) ? address : kNoSender;
}

std::string AsctimeDate(std::time_t time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Local time, as ctime writes it and procmail and mutt write their From_ lines.
  const std::tm* local = std::localtime(&time);
  if (local == nullptr) return "Thu Jan  1 00:00:00 1970";
  char date[64];
  std::snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d", kDays[local->tm_wday],
                kMonths[local->tm_mon], local->tm_mday, local->tm_hour, local->tm_min,
                local->tm_sec, local->tm_year + 1900);
  return date;
}
