#include "digest/layouts/mime_digest.h"

#include <algorithm>
#include <utility>

#include "digest/layouts/found_posts.h"
#include "digest/mail/content_type.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/producers/mailman.h"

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

// Whether a close delimiter of `boundary` ends the multipart body.
bool IsClosed(std::string_view body, std::string_view boundary) {
  for (std::size_t at = 0; at < body.size();) {
    const TextLine line = LineAt(body, at);
    if (DelimiterOf(line.content, boundary) == Delimiter::kClose) return true;
    at = line.next;
  }
  return false;
}

// Collects the messages of the multipart `body`, and tells in `anyOpen` whether a
// multipart that holds them lacks its close delimiter (the digest cut short, or its last
// line lost).
void CollectMessages(std::string_view body, const ContentType& multipart, int depth,
                     std::vector<std::string_view>& messages, bool& anyOpen) {
  const std::optional<std::string> boundary = multipart.Parameter("boundary");
  if (!boundary || boundary->empty()) return;
  const std::size_t before = messages.size();
  // In a digest a part without a Content-Type is a message; elsewhere it is text.
  const ContentType implied = multipart.subtype == "digest" ? ContentType{"message", "rfc822", {}}
                                                            : ContentType{"text", "plain", {}};
  for (std::string_view part : MultipartBodyParts(body, *boundary)) {
    const HeaderAndBody pieces = SplitAtEmptyLine(part);
    const ContentType type = ContentTypeField(pieces.header).value_or(implied);
    if (IsMessage(type)) {
      if (!pieces.body.empty() && !IsDigestOwnText(pieces.body)) messages.push_back(pieces.body);
    } else if (type.type == "multipart" && depth + 1 < kMaxMultipartNesting) {
      CollectMessages(pieces.body, type, depth + 1, messages, anyOpen);
    }
  }
  if (messages.size() > before && !IsClosed(body, *boundary)) anyOpen = true;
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
                                                                 std::string_view body,
                                                                 bool* endMissing) {
  const std::optional<ContentType> type = ContentTypeField(header);
  if (!type || !(type->Is("multipart", "digest") || type->Is("multipart", "mixed"))) {
    return std::nullopt;
  }
  std::vector<std::string_view> messages;
  bool anyOpen = false;
  CollectMessages(body, *type, 0, messages, anyOpen);
  if (messages.empty()) return std::nullopt;
  if (endMissing != nullptr) *endMissing = anyOpen;
  return messages;
}

void StorePostWithoutNumberField(std::string_view post, const FoundPosts& /*found*/,
                                 MessageWriter& work) {
  const std::optional<TextLine> number = MimeDigestNumberField(post);
  if (!number) {
    work.Put(post);
    return;
  }
  work.Put(post.substr(0, number->start));
  work.Put(post.substr(number->next));
}

namespace {

// Mailman's posts are stored without its number fields; every other digest's as they are.
bool IsMimeDigest(std::string_view header, std::string_view body,
                  const DetectionSettings& /*settings*/, FoundPosts& found) {
  std::optional<std::vector<std::string_view>> posts =
      FindMimeDigestPosts(header, body, &found.endMissing);
  if (!posts) return false;
  found.store = NumbersMimeDigestPosts(*posts) ? StorePostWithoutNumberField : StorePostAsFound;
  found.posts = std::move(*posts);
  return true;
}

}  // namespace

const DigestLayout kMimeDigestLayout = FoundPostsLayout("MIME digest", IsMimeDigest);
