#include "digest/list_service_digest.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "digest/header_copy.h"
#include "digest/mail/separator_search.h"
#include "digest/mail/text_lines.h"

namespace {

// A separator is two lines of 72 underscores, each ending in CR LF. Only the second line
// must be exactly that; the first may be longer, and the separator then starts at its last
// 72 underscores.
constexpr std::size_t kUnderscoreRun = 72;
constexpr std::size_t kSeparatorSize = 2 * (kUnderscoreRun + 2);
constexpr std::string_view kSubjectName = "Subject";
constexpr std::string_view kLineEnd = "\r\n";

bool IsUnderscoreRun(const char* at) {
  static constexpr char kRun[kUnderscoreRun + 1] =
      "________________________________________________________________________";
  return std::memcmp(at, kRun, kUnderscoreRun) == 0;
}

bool IsSeparatorAtLineFeed(const char* lineFeed) {
  return lineFeed[-1] == '\r' && lineFeed[kUnderscoreRun + 1] == '\r' &&
         lineFeed[kUnderscoreRun + 2] == '\n' && IsUnderscoreRun(lineFeed + 1) &&
         IsUnderscoreRun(lineFeed - kUnderscoreRun - 1);
}

constexpr bool CanBeInSeparator(char byte) { return byte == '_' || byte == '\r' || byte == '\n'; }

// The first separator that starts at or after `from`; its LF follows its first run.
const char* FindListSeparator(const char* from, const char* end) {
  return FindSeparator<kSeparatorSize, kUnderscoreRun + 1>(from, end, CanBeInSeparator,
                                                           IsSeparatorAtLineFeed);
}

// Reads the run of digits at `read`, saturating far above any message number.
std::int64_t ReadNumber(const char*& read, const char* end) {
  constexpr std::int64_t kSaturated = INT64_MAX / 10 - 10;
  std::int64_t number = 0;
  for (; read < end && IsDigit(*read); ++read) {
    if (number < kSaturated) number = number * 10 + (*read - '0');
  }
  return number;
}

// List-service continuation: a line that begins with exactly one space continues the value;
// two or more spaces, or a tab, begin the next field.
void CopyListServiceValue(const char*& read, MessageWriter& write) {
  for (;;) {
    const std::size_t lineEnd = CopyLine(read, write);
    if (lineEnd == 0 || read[0] != ' ' || read[1] == ' ') return;
    ++read;
    write.Drop(lineEnd);
  }
}

// A name that begins with "Subject" and was copied whole: CopyFieldName ends every name
// whose colon it found with ": ", and a name that the text ends in has no colon.
bool IsSubjectName(std::string_view written) {
  return written.starts_with(kSubjectName) && written.ends_with(": ");
}

void CopyListServiceHeader(const char*& read, MessageWriter& write,
                           std::string_view subjectPrefix) {
  // The first line after the number line is a field line whatever it begins with.
  do {
    const std::size_t nameStart = write.Length();
    CopyFieldName(read, write);
    if (IsSubjectName(write.WrittenSince(nameStart))) write.Put(subjectPrefix);
    CopyListServiceValue(read, write);
  } while (!AtHeaderEnd(read));
  CopyHeaderEnd(read, write);
}

// Whether `text` holds the entry `domain` directly followed by CR LF.
bool HoldsAtLineEnd(const DetectionSettings& settings, std::string_view text,
                    std::string_view domain) {
  for (std::size_t at = FindEntry(settings, text, domain); at != std::string_view::npos;
       at = FindEntry(settings, text, domain, at + 1)) {
    if (text.substr(at + domain.size()).starts_with(kLineEnd)) return true;
  }
  return false;
}

bool IsListServiceHeader(std::string_view header, std::string_view /*body*/,
                         const DetectionSettings& settings, FoundPosts& /*found*/) {
  return NamesListService(header, settings);
}

const char* FindFirstListServiceMessage(const Detection& /*detection*/, std::string_view body) {
  const char* first = nullptr;
  FindListServiceMessage(body.data(), body.data() + body.size(), 0, first);
  return first;
}

}  // namespace

bool NamesListService(std::string_view header, const DetectionSettings& settings) {
  const std::string_view fromTo = HeaderFromToLineOn(header);
  for (const std::string& domain : settings.listServiceDomains) {
    if (HoldsAtLineEnd(settings, fromTo, domain)) return true;
  }
  return false;
}

const char* FindListServiceMessage(const char* text, const char* textEnd, int n,
                                   const char*& next) {
  next = nullptr;
  const char* last = textEnd;
  const char* at = text;
  while (const char* separator = FindListSeparator(at, textEnd)) {
    last = separator;
    // Runs of separators and blank lines are passed in one go.
    at = separator + kSeparatorSize;
    while (at < textEnd && (*at == '_' || IsWhiteSpace(*at))) ++at;
    if (at == textEnd) return separator;
    if (*at != 'M') continue;
    while (at < textEnd && !IsDigit(*at)) ++at;
    if (at == textEnd) return separator;
    if (ReadNumber(at, textEnd) != static_cast<std::int64_t>(n) + 1) continue;
    const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(textEnd - at));
    if (lineFeed != nullptr) next = static_cast<const char*>(lineFeed) + 1;
    return separator;
  }
  return last;
}

const DigestLayout kListServiceLayout = {
    .name = "list-service",
    .recognise = IsListServiceHeader,
    .namedByAddress = true,
    .takesSubjectTag = true,
    .findFirstMessage = FindFirstListServiceMessage,
    .writeMessage = WriteRebuiltMessage<CopyListServiceHeader, FindListServiceMessage>,
};
