#include "digest/layouts/text_digest.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "digest/mail/content_type.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/mail/transfer_decoding.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8 = "utf-8";

// The fields WithPlainTextMimeFields() sets, in the order it adds missing ones.
constexpr std::array<std::string_view, 3> kPlainTextFieldNames = {"MIME-Version", "Content-Type",
                                                                  "Content-Transfer-Encoding"};

std::array<std::string, 3> PlainTextFieldLines(std::string_view charset) {
  return {"MIME-Version: 1.0\r\n",
          "Content-Type: text/plain; " + FormatParameter("charset", charset) + "\r\n",
          "Content-Transfer-Encoding: 8bit\r\n"};
}

// The index in kPlainTextFieldNames of the field the line starts, or kPlainTextFieldNames.size().
std::size_t PlainTextFieldIndex(std::string_view line) {
  std::size_t index = 0;
  if (!IsFieldLine(line)) return kPlainTextFieldNames.size();
  while (index < kPlainTextFieldNames.size() &&
         !EqualsIgnoringCase(FieldName(line), kPlainTextFieldNames[index])) {
    ++index;
  }
  return index;
}

// Whether `text` holds bytes of 128 or more, each in a whole UTF-8 sequence (RFC 3629: no
// overlong form, no surrogate, nothing beyond U+10FFFF).
bool Is8BitUtf8(std::string_view text) {
  bool eightBit = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    eightBit = true;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
      return false;
    }
    at += length;
  }
  return eightBit;
}

}  // namespace

std::string_view PostCharset(std::string_view post, std::string_view digestCharset) {
  const bool sevenBit = EqualsIgnoringCase(digestCharset, kDefaultCharset) ||
                        EqualsIgnoringCase(digestCharset, "iso-2022-jp");
  return sevenBit && Is8BitUtf8(post) ? kUtf8 : digestCharset;
}

std::optional<TextDigestBody> ReadTextDigestBody(std::string_view header, std::string_view body) {
  const std::optional<ContentType> type = ContentTypeField(header);
  if (type && !type->Is("text", "plain")) return std::nullopt;
  TextDigestBody text;
  text.asSent = body;
  const std::optional<std::string> charset = type ? type->Parameter("charset") : std::nullopt;
  text.charset = charset && !charset->empty() ? *charset : kDefaultCharset;
  switch (TransferEncodingField(header)) {
    case TransferEncoding::kBase64:
      text.decoded = WithCrLfLineEnds(DecodeBase64(body));
      text.wasDecoded = true;
      break;
    case TransferEncoding::kQuotedPrintable:
      text.decoded = WithCrLfLineEnds(DecodeQuotedPrintable(body));
      text.wasDecoded = true;
      break;
    case TransferEncoding::kIdentity:
      break;
  }
  // The mail client's messages end at their first NUL, so no post could hold one.
  if (text.decoded.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

std::optional<HeaderBlock> HeaderBlockAt(std::string_view text, std::size_t start,
                                         std::size_t limit) {
  if (start >= limit) return std::nullopt;
  HeaderBlock block{start, false, false};
  for (std::size_t at = start; at < limit;) {
    const TextLine line = LineAt(text, at);
    if (line.content.empty()) {
      if (at == start) return std::nullopt;
      block.end = at;
      block.endsAtEmptyLine = true;
      return block;
    }
    if (IsFieldLine(line.content)) {
      block.hasFrom = block.hasFrom || EqualsIgnoringCase(FieldName(line.content), "From");
    } else if (at == start || !IsContinuationLine(line.content)) {
      return std::nullopt;
    }
    at = line.next;
  }
  block.end = limit;
  return block;
}

std::size_t PostEndBefore(std::string_view text, std::size_t boundaryStart) {
  const std::size_t lineEnd = LineEndBefore(text, boundaryStart);
  // The line before is empty when nothing stands between its line end and the start of the
  // text or the line end before it.
  if (lineEnd == boundaryStart || lineEnd == 0 || text[lineEnd - 1] == '\n') return lineEnd;
  return boundaryStart;
}

std::string UnstuffDashes(std::string_view post) {
  std::string unstuffed;
  unstuffed.reserve(post.size());
  for (std::size_t at = 0; at < post.size();) {
    const TextLine line = LineAt(post, at);
    const std::size_t from = line.content.starts_with("- ") ? at + 2 : at;
    unstuffed += post.substr(from, line.next - from);
    at = line.next;
  }
  return unstuffed;
}

std::string WithPlainTextMimeFields(std::string_view post, std::string_view charset) {
  const std::array<std::string, 3> fieldLines = PlainTextFieldLines(charset);
  std::array<bool, 3> written{};
  const HeaderAndBody pieces = SplitAtEmptyLine(post);
  std::string rebuilt;
  rebuilt.reserve(post.size() + 128);
  for (std::size_t at = 0; at < pieces.header.size();) {
    TextLine line = LineAt(pieces.header, at);
    const std::size_t field = PlainTextFieldIndex(line.content);
    if (field == kPlainTextFieldNames.size()) {
      rebuilt += pieces.header.substr(at, line.next - at);
      at = line.next;
      continue;
    }
    // The post's own field goes, with its continuation lines.
    do {
      at = line.next;
      if (at < pieces.header.size()) line = LineAt(pieces.header, at);
    } while (at < pieces.header.size() && IsContinuationLine(line.content));
    if (!written[field]) rebuilt += fieldLines[field];
    written[field] = true;
  }
  if (!rebuilt.empty() && rebuilt.back() != '\n') rebuilt += kCrLf;
  for (std::size_t field = 0; field < fieldLines.size(); ++field) {
    if (!written[field]) rebuilt += fieldLines[field];
  }
  rebuilt += post.substr(pieces.header.size());
  return rebuilt;
}

std::optional<std::string> PostIdentity(std::string_view header) {
  if (std::optional<std::string> id = FieldValue(header, "Message-ID")) return id;
  if (!FieldValue(header, "From")) return std::nullopt;
  return std::string(header);
}

std::optional<PastedCopy> PastedCopyOfDigest(
    const std::vector<std::optional<std::string>>& identities,
    const std::vector<bool>& afterContents) {
  // The posts that have an identity, by their places: a note of the list manager's has
  // none, and none of them is looked at.
  std::vector<std::size_t> posts;
  for (std::size_t post = 0; post < identities.size(); ++post) {
    if (identities[post]) posts.push_back(post);
  }
  const auto idOf = [&](std::size_t at) -> const std::string& { return *identities[posts[at]]; };
  std::size_t restart = 1;
  while (restart < posts.size() && idOf(restart) != idOf(0)) ++restart;
  if (restart >= posts.size()) return std::nullopt;
  std::set<std::string> before;
  for (std::size_t at = 0; at < restart; ++at) before.insert(idOf(at));
  // A post of the copy is one the digest showed before it, or one that comes again after
  // it, as the digest's own posts go on after the copy.
  std::map<std::string, int> comingAgain;
  for (std::size_t at = restart; at < posts.size(); ++at) ++comingAgain[idOf(at)];
  std::size_t end = restart;
  for (; end < posts.size(); ++end) {
    if (--comingAgain[idOf(end)] == 0 && !before.contains(idOf(end))) break;
  }
  // Right after the first post, a copy of that one post is it present twice, as is one that
  // the digest's own posts do not follow, unless a table of contents introduces it.
  const bool introduced = posts[restart] < afterContents.size() && afterContents[posts[restart]];
  if (restart == 1 && !introduced && (end - restart < 2 || end == posts.size())) {
    return std::nullopt;
  }
  return PastedCopy{posts[restart], end == posts.size() ? identities.size() : posts[end]};
}
