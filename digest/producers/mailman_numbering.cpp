/*
 * Recognises a header line by its field name, ignoring case, and on top of that test compares its
 * trimmed value with an expected post number.
 */
#include "digest/producers/mailman_numbering.h"

#include <string>

#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"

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
  // Compared as text, not parsed: for post 3, "Message: 3" matches, but "Message: 03" and an empty
  // value do not.
  return value == std::to_string(number);
}
