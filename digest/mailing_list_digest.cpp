#include "digest/mailing_list_digest.h"

#include <cstring>

#include "digest/header_copy.h"
#include "digest/separator_search.h"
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

// The first separator that starts at or after `from`; its LF is its second byte.
const char* FindMailSeparator(const char* from, const char* end) {
  return FindSeparator<kSeparatorSize, 1>(from, end, CanBeInSeparator, IsSeparatorAfterLineFeed);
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
  while (const char* separator = FindMailSeparator(at, textEnd)) {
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
