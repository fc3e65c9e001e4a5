#include "digest/split_driver.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "digest/digest_layouts.h"
#include "digest/message_texts.h"
#include "digest/message_writer.h"

char SubjectPrefix[kSubjectPrefixSize] = "";

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kTaggedSubjectLine = "\r\nSubject: [";

// A Shift-JIS lead byte: the byte after it is the character's second byte, whatever it is
// ("]" among them, as in ゾ).
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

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
  Detection found;
  try {
    found = DetectDigestKind(header, settings, body);
  } catch (const std::bad_alloc&) {
    output.Show(mallocFailed);
    return;
  }
  MessageWriter work(size);
  if (!work.Allocated()) {
    output.Show(mallocFailed);
    return;
  }
  if (found.layout == nullptr) {
    output.Show({kResultTitle, kNotADigestText, OutcomeIcon::kWarning});
    return;
  }
  int count;
  try {
    count = SplitBody(found, body, work, output);
  } catch (const std::bad_alloc&) {
    // The message being assembled (grown, unstuffed or given its fields) is lost, not
    // stored cut short; say so instead of a count.
    output.Show(mallocFailed);
    return;
  }
  ShowSplitCount(count, output);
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
