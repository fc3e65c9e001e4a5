#include "digest/mailing_list_digest.h"

#include <cstring>
#include <string>
#include <string_view>

#include "digest/header_copy.h"
#include "digest/mail/separator_search.h"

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

// The first separator that starts at or after `from`; its LF is its second byte, its
// hyphens follow.
const char* FindMailSeparator(const char* from, const char* end) {
  return FindSeparatorByRun<kSeparatorSize, 1, kHyphenRun>(from, end, '-',
                                                           IsSeparatorAfterLineFeed);
}

// Mailing-list messages get no subject prefix.
void CopyMailingListHeader(const char*& read, MessageWriter& write,
                           std::string_view /*subjectPrefix*/) {
  // The Date: line is a field line whatever follows it.
  do {
    CopyField(read, write);
  } while (!AtHeaderEnd(read));
  CopyHeaderEnd(read, write);
}

bool IsMailingListHeader(std::string_view header, std::string_view /*body*/,
                         const DetectionSettings& settings, FoundPosts& /*found*/) {
  const std::string_view fromTo = HeaderFromToLineOn(header);
  for (const std::string& address : settings.mailingListAddresses) {
    if (FindEntry(settings, fromTo, address) != std::string_view::npos) return true;
  }
  return false;
}

// The first message starts at the first Date: line that follows a line end in the body.
const char* FindFirstMailingListMessage(const Detection& /*detection*/, std::string_view body) {
  const std::size_t firstDate = body.find(kFirstDateLine);
  return firstDate == std::string_view::npos ? nullptr : body.data() + firstDate + 2;
}

// Messages are found by their Date: line, not by their number.
const char* FindNextMailingListMessage(const char* text, const char* textEnd, int /*number*/,
                                       const char*& next) {
  return FindMailingListMessage(text, textEnd, next);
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

const DigestLayout kMailingListLayout = {
    .name = "mailing-list",
    .recognise = IsMailingListHeader,
    .namedByAddress = true,
    .takesSubjectTag = false,
    .findFirstMessage = FindFirstMailingListMessage,
    .writeMessage = WriteRebuiltMessage<CopyMailingListHeader, FindNextMailingListMessage>,
};
