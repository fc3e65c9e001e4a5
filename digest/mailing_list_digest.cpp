#include "digest/mailing_list_digest.h"

#include <algorithm>
#include <cstring>

#include "digest/header_copy.h"
#include "digest/split_driver.h"

namespace {

// "\r\n", 30 hyphens, "\r\n\r\n".
constexpr std::size_t kHyphenRun = 30;
constexpr std::size_t kSeparatorSize = 2 + kHyphenRun + 4;
constexpr std::string_view kMessageStart = "Date: ";
constexpr std::string_view kFirstDateLine = "\r\nDate: ";

bool IsSeparatorAfterLineFeed(const char* lineFeed) {
  static constexpr char kTail[kHyphenRun + 5] = "------------------------------\r\n\r\n";
  return lineFeed[-1] == '\r' && std::memcmp(lineFeed + 1, kTail, kHyphenRun + 4) == 0;
}

constexpr bool CanBeInSeparator(char byte) { return byte == '-' || byte == '\r' || byte == '\n'; }

// The first separator that starts at or after `from`.
//
// As for the list-service separator: one byte in every kSeparatorSize is looked at, and
// only where it could belong to a separator are the separators covering it checked, by
// their line feed (their second byte).
const char* FindSeparator(const char* from, const char* end) {
  constexpr std::ptrdiff_t kSize = kSeparatorSize;
  if (end - from < kSize) return nullptr;
  const char* lastLineFeed = end - kSize + 1;
  for (const char* probe = from + kSize - 1; probe < end; probe += kSize) {
    if (!CanBeInSeparator(*probe)) continue;
    // Separators covering the probe start in [probe - kSize + 1, probe].
    const char* lineFeed = std::max(from + 1, probe - kSize + 2);
    const char* last = std::min(lastLineFeed, probe + 1);
    for (; lineFeed <= last; ++lineFeed) {
      lineFeed = static_cast<const char*>(
          std::memchr(lineFeed, '\n', static_cast<std::size_t>(last - lineFeed + 1)));
      if (lineFeed == nullptr) break;
      if (IsSeparatorAfterLineFeed(lineFeed)) return lineFeed - 1;
    }
  }
  return nullptr;
}

void CopyMailingListHeader(const char*& read, MessageWriter& write) {
  // The Date: line is a field line whatever follows it.
  do {
    CopyFieldName(read, write);
    CopyFieldValue(read, write);
  } while (!AtHeaderEnd(read));
  CopyHeaderEnd(read, write);
}

}  // namespace

const char* FindMailingListMessage(const char* text, const char* textEnd, const char*& next) {
  next = nullptr;
  const char* last = textEnd;
  const char* at = text;
  while (const char* separator = FindSeparator(at, textEnd)) {
    last = separator;
    // A separator overlapping this one is passed: the search goes on after all of it.
    at = separator + kSeparatorSize;
    if (std::string_view(at, static_cast<std::size_t>(textEnd - at)).starts_with(kMessageStart)) {
      next = at;
      return separator;
    }
  }
  return last;
}

int SplitMailingListDigest(std::string_view body, MessageWriter& work, const char* folderPath) {
  const char* const end = body.data() + body.size();
  const std::size_t firstDate = body.find(kFirstDateLine);
  const char* read = firstDate == std::string_view::npos ? nullptr : body.data() + firstDate + 2;
  int count = 0;
  while (read != nullptr) {
    work.Clear();
    CopyMailingListHeader(read, work);
    const char* bodyStart = read;
    const char* bodyEnd = FindMailingListMessage(bodyStart, end, read);
    work.Put({bodyStart, static_cast<std::size_t>(bodyEnd - bodyStart)});
    AppendSplitMessage(work.Finish(), folderPath);
    ++count;
  }
  return count;
}
