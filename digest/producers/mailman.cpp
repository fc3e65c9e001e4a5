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
  std::string_view value = line.substr(kNumberField.size() + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return value == std::to_string(number);
}

std::optional<std::size_t> MailmanNumberOf(std::string_view line) {
  if (!IsMailmanNumberField(line)) return std::nullopt;
  std::string_view value = line.substr(kNumberField.size() + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  const std::optional<int> number = TakeNumber(value);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  if (!number || !value.empty() || *number < 1) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

std::string_view WithoutPlainDigestNumberField(std::string_view post) {
  const TextLine first = LineAt(post, 0);
  return IsMailmanNumberField(first.content) ? post.substr(first.next) : post;
}

std::optional<TextLine> LastFieldLine(std::string_view post) {
  const std::string_view header = SplitAtEmptyLine(post).header;
  std::optional<TextLine> last;
  for (std::size_t at = 0; at < header.size();) {
    const TextLine line = LineAt(header, at);
    at = line.next;
    if (!IsContinuationLine(line.content)) last = line;
  }
  return last;
}

bool NumbersMimeDigestPosts(const std::vector<std::string_view>& posts) {
  std::size_t previous = 0;
  for (const std::string_view post : posts) {
    const std::optional<TextLine> last = LastFieldLine(post);
    const std::optional<std::size_t> number = last ? MailmanNumberOf(last->content) : std::nullopt;
    if (!number || *number < previous) return false;
    previous = *number;
  }
  return true;
}
