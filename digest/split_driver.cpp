#include "digest/split_driver.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "digest/digest_layouts.h"
#include "digest/memory_budget.h"
#include "digest/message_texts.h"
#include "digest/message_writer.h"
#include "digest/shift_jis.h"
#include "digest/stated_count.h"

char SubjectPrefix[kSubjectPrefixSize] = "";

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kTaggedSubjectLine = "\r\nSubject: [";

// Where the "]" that closes the tag at the start of `fromTag` is, read a character at a
// time; npos when the line (or the header) ends first.
std::size_t ShiftJisTagClose(std::string_view fromTag) {
  for (std::size_t at = 0; at < fromTag.size(); ++at) {
    const char byte = fromTag[at];
    if (byte == ']') return at;
    if (byte == '\r' || byte == '\n') return std::string_view::npos;
    // A second byte may not be a line end: a lead byte before CR LF stands alone.
    if (IsShiftJisLeadByte(static_cast<unsigned char>(byte)) && at + 1 < fromTag.size() &&
        fromTag[at + 1] != '\r' && fromTag[at + 1] != '\n') {
      ++at;
    }
  }
  return std::string_view::npos;
}

void ShowSplitCount(int count, SplitOutput& output) {
  // Room for the text and any int.
  char text[sizeof kSplitCountFormat + 16];
  std::snprintf(text, sizeof text, kSplitCountFormat, count);
  output.Show({kResultTitle, text, OutcomeIcon::kInformation});
}

// The count of messages made, where it is not the count the digest states: a warning, so
// that a post lost (or one too many made) is not taken for a digest split right.
void ShowCountMismatch(int count, int stated, SplitOutput& output) {
  // Room for the text and any two ints.
  char text[sizeof kCountMismatchFormat + 32];
  std::snprintf(text, sizeof text, kCountMismatchFormat, count, stated);
  output.Show({kResultTitle, text, OutcomeIcon::kWarning});
}

// A layout recognised by its body's structure found its posts there; the layouts told by
// their header (list-service, mailing-list) find none in advance, and their digests state
// no count.
bool FoundInBody(const Detection& detection) {
  return detection.foundPosts != nullptr && !detection.foundPosts->posts.empty();
}

bool Holds(std::string_view text, const char* at) {
  const std::less_equal<const char*> notAfter;
  return notAfter(text.data(), at) && notAfter(at, text.data() + text.size());
}

// The digest's text before its first post, in the form the layout read it: its decoded
// text, or the body as it stands.
std::string_view FrontMatter(const FoundPosts& found, std::string_view body) {
  const char* const firstPost = found.posts.front().data();
  const std::optional<TextDigestBody>& read = found.textBody->text;
  for (const std::string_view text : {read ? read->Text() : body, body}) {
    if (Holds(text, firstPost)) {
      return text.substr(0, static_cast<std::size_t>(firstPost - text.data()));
    }
  }
  return {};
}

// The one split loop, for every layout: the layout's row finds the first message and
// writes each message; the loop stores them. Returns the number of messages stored.
int SplitBody(const Detection& detection, std::string_view body, MessageWriter& work,
              SplitOutput& output) {
  const DigestLayout& layout = *detection.layout;
  MessageCursor cursor{detection, body, layout.findFirstMessage(detection, body), 1};
  int count = 0;
  for (; cursor.read != nullptr; ++cursor.number) {
    work.Clear();
    layout.writeMessage(cursor, work);
    // A digest that ends where a message would begin holds no message there.
    if (work.Length() == 0) continue;
    // A message the output refuses counts all the same: it is the output's to report.
    output.Store(work.Finish());
    ++count;
  }
  return count;
}

// What the digest says of itself, read before it is split.
struct DigestStatement {
  bool onePartOfSeveral = false;
  std::optional<int> postCount;
};

// A message that is no digest may still be one mail of a digest sent in several (its posts
// cut where the mail ends, or packed in a way only the whole reads). The layouts told by
// their header keep their outcomes: their digests state no count and come in one mail.
DigestStatement StatementOf(const Detection& detection, std::string_view body) {
  if (detection.layout != nullptr && !FoundInBody(detection)) return {};
  if (IsOnePartOfSeveral(detection.header)) return {true, std::nullopt};
  if (detection.layout == nullptr) return {};
  return {false, StatedPostCount(detection.header, FrontMatter(*detection.foundPosts, body))};
}

// Shows how many messages were made, and whether that is what the digest says it holds. A
// digest of which nothing was made is no success: its posts are where the split did not
// find them.
void ShowOutcome(int count, const DigestStatement& statement, SplitOutput& output) {
  if (count == 0) {
    output.Show({kResultTitle, kNoPostsFoundText, OutcomeIcon::kWarning});
  } else if (statement.postCount && *statement.postCount != count) {
    ShowCountMismatch(count, *statement.postCount, output);
  } else {
    ShowSplitCount(count, output);
  }
}

}  // namespace

void SplitDigestMessage(char* text, std::size_t size, const DetectionSettings& settings,
                        SplitOutput& output) {
  // The caller counted the text: its NUL is at size - 1.
  if (size == 0 || text[size - 1] != '\0') return;
  const std::string_view whole(text, size - 1);
  const std::size_t headerEnd = whole.find(kHeaderEnd);
  if (headerEnd == std::string_view::npos) return;
  // Cut after the CR LF of the header's last line.
  text[headerEnd + 2] = '\0';
  const std::string_view header = whole.substr(0, headerEnd + 2);
  const std::string_view body = whole.substr(headerEnd + kHeaderEnd.size());

  const Outcome mallocFailed = {kResultTitle, kMallocFailedText, OutcomeIcon::kError};
  // The layouts that read the body (decoding it, listing its posts) need memory to
  // recognise it: memory running out there is a failure to allocate, as for the buffer.
  Detection detection;
  DigestStatement statement;
  try {
    detection = DetectDigestKind(header, settings, body);
    statement = StatementOf(detection, body);
  } catch (const std::bad_alloc&) {
    output.Show(mallocFailed);
    return;
  } catch (const DigestTooLarge&) {
    output.Show({kResultTitle, kDigestTooLargeText, OutcomeIcon::kWarning});
    return;
  }
  MessageWriter work(size);
  if (!work.Allocated()) {
    output.Show(mallocFailed);
    return;
  }
  if (statement.onePartOfSeveral) {
    // The posts one of the mails holds whole would be stored without the others, and the
    // one cut at the mail's end lost: nothing is stored.
    output.Show({kResultTitle, kDigestPartText, OutcomeIcon::kWarning});
    return;
  }
  if (detection.layout == nullptr) {
    output.Show({kResultTitle, kNotADigestText, OutcomeIcon::kWarning});
    return;
  }
  int count;
  try {
    count = SplitBody(detection, body, work, output);
  } catch (const std::bad_alloc&) {
    // The message being assembled (grown, unstuffed or given its fields) is lost, not
    // stored cut short; say so instead of a count.
    output.Show(mallocFailed);
    return;
  }
  ShowOutcome(count, statement, output);
}

Detection DetectDigestKind(std::string_view header, const DetectionSettings& settings,
                           std::string_view body) {
  // Read once for every row that reads the body as text.
  const auto textBody = std::make_shared<TextBodyReading>();
  for (const DigestLayout* layout : kDigestLayouts) {
    auto foundPosts = std::make_shared<FoundPosts>();
    foundPosts->textBody = textBody;
    if (!layout->recognise(header, body, settings, *foundPosts)) continue;
    if (layout->takesSubjectTag) {
      ExtractSubjectTag(header);
    } else {
      SubjectPrefix[0] = '\0';
    }
    return {layout, header, SubjectPrefix, std::move(foundPosts)};
  }
  return {nullptr, header, {}, nullptr};
}

void ExtractSubjectTag(std::string_view header) {
  SubjectPrefix[0] = '\0';
  const std::size_t subjectLine = header.find(kTaggedSubjectLine);
  if (subjectLine == std::string_view::npos) return;
  // The tag starts at its "[" and must close with "]" on the Subject line itself.
  const std::string_view fromTag = header.substr(subjectLine + kTaggedSubjectLine.size() - 1);
  const std::size_t close = ShiftJisTagClose(fromTag);
  if (close == std::string_view::npos) return;
  const std::size_t tagLength = close + 1;
  // The tag, its space and the NUL must fit.
  if (tagLength + 2 > kSubjectPrefixSize) return;
  std::memcpy(SubjectPrefix, fromTag.data(), tagLength);
  SubjectPrefix[tagLength] = ' ';
  SubjectPrefix[tagLength + 1] = '\0';
}
