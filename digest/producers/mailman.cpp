/*
 * Finds, reads and strips the "Message" field with which Mailman numbers the posts of a digest. In
 * a plain digest only the post's first line is looked at; in a MIME digest the field may be the
 * last or the first of the post's header. The MIME check over a whole digest goes through the same
 * field search and number parser as a single post.
 */
#include "digest/producers/mailman.h"

#include <string>

#include "digest/mail/message_header.h"

namespace {

constexpr std::string_view kNumberField = "Message";

}  // namespace

bool IsMailmanNumberField(std::string_view line) {
  return IsFieldLine(line) && EqualsIgnoringCase(FieldName(line), kNumberField);
}

bool IsMailmanNumberLine(std::string_view line, std::size_t number) {
  if (!IsMailmanNumberField(line)) return false;
  // The name has matched, in whatever letter case, so skipping its length and the colon reaches
  // the value.
  std::string_view value = line.substr(kNumberField.size() + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  // Compared as text: "03" is not number 3.
  return value == std::to_string(number);
}

std::optional<std::size_t> MailmanNumberOf(std::string_view line) {
  if (!IsMailmanNumberField(line)) return std::nullopt;
  std::string_view value = line.substr(kNumberField.size() + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  const std::optional<int> number = TakeNumber(value);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  // Nothing but blanks may follow the number: "Message: 3 of 7" leaves "of 7" and gives none, as
  // does "Message: 0".
  if (!number || !value.empty() || *number < 1) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

std::string_view WithoutPlainDigestNumberField(std::string_view post) {
  const TextLine first = LineAt(post, 0);
  return IsMailmanNumberField(first.content) ? post.substr(first.next) : post;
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
    // In a header with a single field, first and last are the same line.
    lines->last = line;
  }
  return lines;
}

}  // namespace

std::optional<TextLine> MimeDigestNumberField(std::string_view post) {
  const std::optional<OuterFieldLines> lines = OuterFieldLinesOf(post);
  if (!lines) return std::nullopt;
  // The last field is tried first, so it wins when both outer fields are named "Message".
  for (const TextLine& line : {lines->last, lines->first}) {
    if (IsMailmanNumberField(line.content)) return line;
  }
  return std::nullopt;
}

bool NumbersMimeDigestPosts(const std::vector<std::string_view>& posts) {
  std::size_t previous = 0;
  for (const std::string_view post : posts) {
    const std::optional<TextLine> field = MimeDigestNumberField(post);
    const std::optional<std::size_t> number =
        field ? MailmanNumberOf(field->content) : std::nullopt;
    // Numbers may repeat or leave gaps but not fall: 1, 1, 3 passes and 1, 3, 2 fails. One post
    // without a readable number fails the whole list, while an empty list passes.
    if (!number || *number < previous) return false;
    previous = *number;
  }
  return true;
}
