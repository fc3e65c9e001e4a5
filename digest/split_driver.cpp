#include "digest/split_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "digest/digest_layouts.h"
#include "digest/evidence/digest_contents.h"
#include "digest/evidence/digest_evidence.h"
#include "digest/evidence/split_check.h"
#include "digest/evidence/stated_count.h"
#include "digest/layouts/memory_budget.h"
#include "digest/mail/message_writer.h"
#include "digest/mail/shift_jis.h"
#include "digest/message_texts.h"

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

// A layout recognised by its body's structure found its posts there (Yahoo Groups' later
// digest too); the layouts told by their header alone (list-service, mailing-list) find
// none in advance, and their digests state no count.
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
// writes each message; the loop stores them. Returns the number of messages stored, and
// tells in `lastLooksCut` whether the last one looks cut short.
int SplitBody(const Detection& detection, std::string_view body, MessageWriter& work,
              SplitOutput& output, bool& lastLooksCut) {
  const DigestLayout& layout = *detection.layout;
  MessageCursor cursor{detection, body, layout.findFirstMessage(detection, body), 1};
  int count = 0;
  lastLooksCut = false;
  for (; cursor.read != nullptr; ++cursor.number) {
    work.Clear();
    layout.writeMessage(cursor, work);
    // A digest that ends where a message would begin holds no message there.
    if (work.Length() == 0) continue;
    const std::string_view message = work.Finish();
    lastLooksCut = MessageLooksCut(message);
    // A message the output refuses counts all the same: it is the output's to report.
    output.Store(message);
    ++count;
  }
  return count;
}

// What the digest says of itself, read before it is split.
struct DigestStatement {
  bool onePartOfSeveral = false;
  std::optional<int> postCount;
  std::vector<ContentsEntry> contents;  // its table of contents, where it has one
};

// A message that is no digest may still be one mail of a digest sent in several (its posts
// cut where the mail ends, or packed in a way only the whole reads). The layouts told by
// their header keep their outcomes: their digests state no count and come in one mail.
DigestStatement StatementOf(const Detection& detection, std::string_view body) {
  if (detection.layout != nullptr && !FoundInBody(detection)) return {};
  if (IsOnePartOfSeveral(detection.header)) return {true, std::nullopt, {}};
  if (detection.layout == nullptr) return {};
  const std::string_view frontMatter = FrontMatter(*detection.foundPosts, body);
  return {false, StatedPostCount(detection.header, frontMatter),
          ContentsEntries(ReadableFrontMatter(frontMatter))};
}

// The first line of a box that tells what is wrong: the count, and the digest's own where
// that is another.
std::string CountLine(int count, const DigestStatement& statement) {
  // Room for the texts and any two ints.
  char line[sizeof kCountMismatchFormat + sizeof kSplitCountSentenceFormat + 32];
  if (statement.postCount && *statement.postCount != count) {
    std::snprintf(line, sizeof line, kCountMismatchFormat, count, *statement.postCount);
  } else {
    std::snprintf(line, sizeof line, kSplitCountSentenceFormat, count);
  }
  return line;
}

// An entry's text as a Shift-JIS box can show it: its printable ASCII, each run of other
// bytes (another charset's text, ISO-2022-JP's escapes) one "?", cut at kShownEntryLength.
constexpr std::size_t kShownEntryLength = 60;
std::string ShownEntryText(std::string_view text) {
  std::string shown;
  for (const char byte : text) {
    if (shown.size() >= kShownEntryLength) break;
    if (byte >= ' ' && byte <= '~') {
      shown += byte;
    } else if (shown.empty() || shown.back() != '?') {
      shown += '?';
    }
  }
  return shown;
}

template <typename... Numbers>
std::string Formatted(const char* format, Numbers... numbers) {
  char line[256];
  std::snprintf(line, sizeof line, format, numbers...);
  return line;
}

// One line for each thing the check found wrong.
std::vector<std::string> ProblemLines(const SplitCheck& check) {
  std::vector<std::string> lines;
  if (check.contents) {
    for (const ContentsEntry& entry : check.contents->missing) {
      lines.push_back(Formatted(kEntryMissingFormat, entry.number) + " " +
                      ShownEntryText(entry.text));
    }
    for (const int post : check.contents->unlisted) {
      lines.push_back(Formatted(kPostUnlistedFormat, post));
    }
  }
  for (const auto& [post, earlier] : check.twice) {
    lines.push_back(Formatted(kPostTwiceFormat, post, earlier));
  }
  if (check.endMissing) lines.push_back(kEndMissingText);
  if (check.lastPostCut && !check.endMissing) lines.push_back(kLastPostCutText);
  return lines;
}

// The most lines of things wrong a box lists one by one: a box must fit on the screen.
constexpr std::size_t kShownProblems = 10;

// Shows how many messages were made, and whether that is what the digest says it holds;
// and whatever else the check found wrong, each on a line of its own, as a warning. A
// digest of which nothing was made is no success: its posts are where the split did not
// find them.
void ShowOutcome(int count, const DigestStatement& statement, const SplitCheck& check,
                 SplitOutput& output) {
  if (count == 0) {
    output.Show({kResultTitle, kNoPostsFoundText, OutcomeIcon::kWarning});
    return;
  }
  if (!check.AnythingWrong()) {
    if (statement.postCount && *statement.postCount != count) {
      ShowCountMismatch(count, *statement.postCount, output);
    } else {
      ShowSplitCount(count, output);
    }
    return;
  }
  std::string text = CountLine(count, statement);
  const std::vector<std::string> lines = ProblemLines(check);
  const std::size_t shown = std::min(lines.size(), kShownProblems);
  for (std::size_t line = 0; line < shown; ++line) text += "\r\n" + lines[line];
  if (shown < lines.size()) {
    text += "\r\n" + Formatted(kMoreProblemsFormat, static_cast<int>(lines.size() - shown));
  }
  output.Show({kResultTitle, text.c_str(), OutcomeIcon::kWarning});
}

// What is wrong with the posts a layout told by its structure found; nothing for the
// layouts told by their header, whose digests list no contents.
SplitCheck CheckSplit(const Detection& detection, const DigestStatement& statement,
                      bool lastLooksCut) {
  if (!FoundInBody(detection)) return {};
  const FoundPosts& found = *detection.foundPosts;
  SplitCheck check = CheckFoundPosts(statement.contents, found.posts);
  check.endMissing = found.endMissing;
  check.lastPostCut = lastLooksCut || found.lastPostCut;
  return check;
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
    // A digest by its Subject whose body no layout reads has been damaged on its way.
    const bool damaged = SubjectNamesDigest(header);
    output.Show(
        {kResultTitle, damaged ? kDamagedDigestText : kNotADigestText, OutcomeIcon::kWarning});
    return;
  }
  int count;
  SplitCheck check;
  try {
    bool lastLooksCut;
    count = SplitBody(detection, body, work, output, lastLooksCut);
    check = CheckSplit(detection, statement, lastLooksCut);
  } catch (const std::bad_alloc&) {
    // The message being assembled (grown, unstuffed or given its fields) is lost, not
    // stored cut short; say so instead of a count.
    output.Show(mallocFailed);
    return;
  }
  ShowOutcome(count, statement, check, output);
}

Detection DetectDigestKind(std::string_view header, const DetectionSettings& settings,
                           std::string_view body) {
  // Read once for every row that reads the body as text.
  const auto textBody = std::make_shared<TextBodyReading>();
  const bool headerSaysDigest = HeaderSaysDigest(header);
  // The rows are tried on the whole digest first; a message that says it is a digest but
  // that none takes whole is tried again as one whose end is lost.
  for (const bool endMayBeLost : {false, true}) {
    if (endMayBeLost && !headerSaysDigest) break;
    for (const DigestLayout* layout : kDigestLayouts) {
      auto foundPosts = std::make_shared<FoundPosts>();
      foundPosts->textBody = textBody;
      foundPosts->endMayBeLost = endMayBeLost;
      if (!layout->recognise(header, body, settings, *foundPosts)) continue;
      // A layout told by its structure alone is the message's only where the message says
      // it is a digest: posts found in an ordinary message are its text.
      if (!layout->namedByAddress && !foundPosts->posts.empty() && !headerSaysDigest &&
          !ContentsSayDigest(FrontMatter(*foundPosts, body), foundPosts->posts)) {
        continue;
      }
      if (layout->takesSubjectTag) {
        ExtractSubjectTag(header);
      } else {
        SubjectPrefix[0] = '\0';
      }
      return {layout, header, SubjectPrefix, std::move(foundPosts)};
    }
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
