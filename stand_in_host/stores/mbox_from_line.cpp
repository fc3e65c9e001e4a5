// The address is read the way RFC 5322 writes a From: field, leniently: the field may be
// folded over several lines and its name may be in any case; comments and white space
// are dropped; of a display name and an angle address the angle address counts; of
// several mailboxes the first; a group's name and a source route are left out. Display
// names may hold raw Shift-JIS text, whose second bytes include that of "\" and are never
// taken for a quoted pair.
#include "stand_in_host/stores/mbox_from_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "digest/mail/message_header.h"

namespace {

constexpr char kNoSender[] = "MAILER-DAEMON";

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t'; }

bool IsShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// Whether `c` is kept as it is wherever it stands outside a comment: most bytes of an
// address are, and need no closer look.
bool IsKeptAsItIs(unsigned char c) {
  static constexpr auto kKept = [] {
    std::array<bool, 256> kept = {};
    for (int byte = '!'; byte < 0x7F; ++byte) kept[byte] = true;
    for (unsigned char special : std::string_view("\"\\()<>,:;")) kept[special] = false;
    return kept;
  }();
  return kKept[c];
}

// The name may be followed by white space before its colon, as older mailers write it.
bool IsFromFieldName(std::string_view name) {
  while (!name.empty() && IsWhiteSpace(name.back())) name.remove_suffix(1);
  return EqualsIgnoringCase(name, "From");
}

// Appends the value of the header's first From: field to `into`, its folded lines joined;
// false when the header has none.
bool AppendFromFieldValue(std::string_view message, std::string& into) {
  bool found = false;
  while (!message.empty()) {
    const std::size_t lineFeed = message.find('\n');
    std::string_view line = message.substr(0, lineFeed);
    message.remove_prefix(lineFeed == std::string_view::npos ? message.size() : lineFeed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) break;  // the end of the header
    if (IsWhiteSpace(line[0])) {
      if (found) into += line;
      continue;
    }
    if (found) break;
    if ((line[0] | 0x20) != 'f') continue;  // not a From: field, whatever its case
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IsFromFieldName(line.substr(0, colon))) {
      into += line.substr(colon + 1);
      found = true;
    }
  }
  return found;
}

// Makes the field's value, `text` from `start` on, the first mailbox's address: its angle
// address when it has one, else all of it, without comments and white space outside quoted
// strings. Done in place: no byte is written before it is read.
void KeepFirstAddress(std::string& text, std::size_t start) {
  char* const value = text.data() + start;
  const std::size_t size = text.size() - start;
  std::size_t kept = 0;
  std::size_t angleStart = 0;  // where the angle address begins among the bytes kept
  bool quoted = false;
  bool inAngle = false;
  int commentDepth = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = value[i];
    if (commentDepth == 0 && IsKeptAsItIs(static_cast<unsigned char>(c))) {
      value[kept++] = c;
      continue;
    }
    const bool pair = i + 1 < size && (IsShiftJisLeadByte(static_cast<unsigned char>(c)) ||
                                       (c == '\\' && (quoted || commentDepth > 0)));
    if (commentDepth > 0) {
      if (pair) {
        ++i;
      } else {
        commentDepth += c == '(' ? 1 : c == ')' ? -1 : 0;
      }
    } else if (pair) {
      value[kept++] = c;
      value[kept++] = value[++i];
    } else if (c == '"') {
      quoted = !quoted;
      value[kept++] = c;
    } else if (quoted) {
      value[kept++] = c;
    } else if (c == '(') {
      commentDepth = 1;
    } else if (c == '<' && !inAngle) {
      inAngle = true;
      angleStart = kept;
    } else if ((c == '>' && inAngle) || (c == ',' && !inAngle)) {
      break;
    } else if (c == ':') {
      kept = inAngle ? angleStart : 0;  // what came before was a group's name or a source route
    } else if (!IsWhiteSpace(c) && c != ';') {
      value[kept++] = c;
    }
  }
  if (inAngle) {
    std::memmove(value, value + angleStart, kept - angleStart);
    kept -= angleStart;
  }
  text.resize(start + kept);
}

bool FitsTheLine(std::string_view address) {
  return !address.empty() &&
         std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

void AppendEnvelopeSender(std::string_view message, std::string& into) {
  const std::size_t start = into.size();
  if (AppendFromFieldValue(message, into)) {
    KeepFirstAddress(into, start);
    if (FitsTheLine(std::string_view(into).substr(start))) return;
  }
  into.resize(start);
  into += kNoSender;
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
