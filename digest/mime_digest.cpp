#include "digest/mime_digest.h"

#include <algorithm>
#include <utility>

#include "digest/content_type.h"
#include "digest/mailman_numbering.h"
#include "digest/message_header.h"
#include "digest/text_lines.h"

namespace {

enum class Delimiter { kNone, kPart, kClose };

constexpr bool IsTransportPadding(char byte) { return byte == ' ' || byte == '\t'; }

Delimiter DelimiterOf(std::string_view line, std::string_view boundary) {
  if (line.size() < 2 + boundary.size() || !line.starts_with("--") ||
      line.substr(2, boundary.size()) != boundary) {
    return Delimiter::kNone;
  }
  std::string_view rest = line.substr(2 + boundary.size());
  const bool close = rest.starts_with("--");
  if (close) rest.remove_prefix(2);
  if (!std::all_of(rest.begin(), rest.end(), IsTransportPadding)) return Delimiter::kNone;
  return close ? Delimiter::kClose : Delimiter::kPart;
}

bool IsMessage(const ContentType& contentType) { return contentType.Is("message", "rfc822"); }

constexpr std::string_view kContentFieldPrefix = "Content-";

// An embedded header of Content-* fields alone (no From, Date, Subject, Message-ID) heads
// the digest's own text: SmartList puts its table of contents in a part with an empty part
// header, which makes it a message by the digest's default, and starts it with
// "Content-Type: text/plain".
bool IsDigestOwnText(std::string_view message) {
  const std::string_view header = SplitAtEmptyLine(message).header;
  bool anyField = false;
  for (std::size_t at = 0; at < header.size();) {
    const TextLine line = LineAt(header, at);
    at = line.next;
    if (IsContinuationLine(line.content)) continue;
    if (!IsFieldLine(line.content)) return false;
    const std::string_view name = FieldName(line.content);
    if (name.size() < kContentFieldPrefix.size() ||
        !EqualsIgnoringCase(name.substr(0, kContentFieldPrefix.size()), kContentFieldPrefix)) {
      return false;
    }
    anyField = true;
  }
  return anyField;
}

void CollectMessages(std::string_view body, const ContentType& multipart, int depth,
                     std::vector<std::string_view>& messages) {
  const std::optional<std::string> boundary = multipart.Parameter("boundary");
  if (!boundary || boundary->empty()) return;
  // In a digest a part without a Content-Type is a message; elsewhere it is text.
  const ContentType implied = multipart.subtype == "digest" ? ContentType{"message", "rfc822", {}}
                                                            : ContentType{"text", "plain", {}};
  for (std::string_view part : MultipartBodyParts(body, *boundary)) {
    const HeaderAndBody pieces = SplitAtEmptyLine(part);
    const ContentType type = ContentTypeField(pieces.header).value_or(implied);
    if (IsMessage(type)) {
      if (!pieces.body.empty() && !IsDigestOwnText(pieces.body)) messages.push_back(pieces.body);
    } else if (type.type == "multipart" && depth + 1 < kMaxMultipartNesting) {
      CollectMessages(pieces.body, type, depth + 1, messages);
    }
  }
}

}  // namespace

std::vector<std::string_view> MultipartBodyParts(std::string_view body, std::string_view boundary) {
  std::vector<std::string_view> parts;
  bool inPart = false;
  std::size_t partStart = 0;
  for (std::size_t at = 0; at < body.size();) {
    const TextLine line = LineAt(body, at);
    at = line.next;
    const Delimiter delimiter = DelimiterOf(line.content, boundary);
    if (delimiter == Delimiter::kNone) continue;
    if (inPart) {
      const std::size_t partEnd = std::max(partStart, LineEndBefore(body, line.start));
      parts.push_back(body.substr(partStart, partEnd - partStart));
    }
    if (delimiter == Delimiter::kClose) return parts;
    inPart = true;
    partStart = line.next;
  }
  if (inPart) parts.push_back(body.substr(partStart));
  return parts;
}

std::optional<std::vector<std::string_view>> FindMimeDigestPosts(std::string_view header,
                                                                 std::string_view body) {
  const std::optional<ContentType> type = ContentTypeField(header);
  if (!type || !(type->Is("multipart", "digest") || type->Is("multipart", "mixed"))) {
    return std::nullopt;
  }
  std::vector<std::string_view> messages;
  CollectMessages(body, *type, 0, messages);
  if (messages.empty()) return std::nullopt;
  return messages;
}

namespace {

// The first and the last field line of a post's header (continuation lines left out); none
// when the header has no field.
struct OuterFieldLines {
  TextLine first;
  TextLine last;
};

std::optional<OuterFieldLines> OuterFieldLinesOf(std::string_view post) {
  const std::string_view header = SplitAtEmptyLine(post).header;
  std::optional<OuterFieldLines> lines;
  for (std::size_t at = 0; at < header.size();) {
    const TextLine line = LineAt(header, at);
    at = line.next;
    if (IsContinuationLine(line.content)) continue;
    if (!lines) lines = OuterFieldLines{line, line};
    lines->last = line;
  }
  return lines;
}

// Mailman's number field in the post's header: its last field (Mailman 2.1 and 3) or its
// first (Mailman 2.0), numbering it `number`, or any number when that is 0.
std::optional<TextLine> NumberField(std::string_view post, std::size_t number) {
  const std::optional<OuterFieldLines> lines = OuterFieldLinesOf(post);
  if (!lines) return std::nullopt;
  for (const TextLine& line : {lines->last, lines->first}) {
    if (number == 0 ? IsMailmanNumberField(line.content)
                    : IsMailmanNumberLine(line.content, number)) {
      return line;
    }
  }
  return std::nullopt;
}

// Mailman's MIME digest, by Mailman's own marks: every post's header ends (or, from Mailman
// 2.0, begins) with its number field, the posts numbered 1, 2, 3 ... in order. A "Message"
// field a post of another digest happens to carry is the post's own and stays.
bool IsNumberedByMailman(const std::vector<std::string_view>& posts) {
  for (std::size_t i = 0; i < posts.size(); ++i) {
    if (!NumberField(posts[i], i + 1)) return false;
  }
  return true;
}

template <bool numberedByMailman>
bool IsMimeDigestOf(std::string_view header, std::string_view body,
                    const DetectionSettings& /*settings*/, FoundPosts& found) {
  std::optional<std::vector<std::string_view>> posts = FindMimeDigestPosts(header, body);
  if (!posts || IsNumberedByMailman(*posts) != numberedByMailman) return false;
  found.posts = std::move(*posts);
  return true;
}

// The post byte for byte without the number field Mailman added to its header, which
// numbers it in the digest and is no field of the post.
void StorePostWithoutNumberField(std::string_view post, const FoundPosts& /*found*/,
                                 MessageWriter& work) {
  const std::optional<TextLine> number = NumberField(post, 0);
  if (!number) {
    work.Put(post);
    return;
  }
  work.Put(post.substr(0, number->start));
  work.Put(post.substr(number->next));
}

}  // namespace

const DigestLayout kMailmanMimeDigestLayout =
    FoundPostsLayout("Mailman MIME digest", IsMimeDigestOf<true>, StorePostWithoutNumberField);
const DigestLayout kMimeDigestLayout =
    FoundPostsLayout("MIME digest", IsMimeDigestOf<false>, StorePostAsFound);
