#include "digest/mail/content_type.h"

#include <algorithm>
#include <vector>

#include "digest/mail/message_header.h"
#include "digest/mail/transfer_decoding.h"

namespace {

constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?=";

constexpr bool IsTokenByte(char byte) {
  return byte > ' ' && byte < 127 && kSpecials.find(byte) == std::string_view::npos;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& byte : lower) byte = LowerAscii(byte);
  return lower;
}

constexpr bool IsSpace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Passes white space and comments; a comment may nest and quote bytes with a backslash.
void SkipSpaceAndComments(std::string_view& rest) {
  for (;;) {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '(') return;
    int depth = 0;
    do {
      const char byte = rest.front();
      rest.remove_prefix(1);
      if (byte == '\\' && !rest.empty()) {
        rest.remove_prefix(1);
      } else if (byte == '(') {
        ++depth;
      } else if (byte == ')') {
        --depth;
      }
    } while (depth > 0 && !rest.empty());
  }
}

std::string_view ReadToken(std::string_view& rest) {
  std::size_t length = 0;
  while (length < rest.size() && IsTokenByte(rest[length])) ++length;
  const std::string_view token = rest.substr(0, length);
  rest.remove_prefix(length);
  return token;
}

// At the opening quote; reads up to the closing one (or the end), undoing backslashes, into
// `value` unless it is null.
void ReadQuotedString(std::string_view& rest, std::string* value) {
  rest.remove_prefix(1);
  while (!rest.empty()) {
    char byte = rest.front();
    rest.remove_prefix(1);
    if (byte == '"') break;
    if (byte == '\\' && !rest.empty()) {
      byte = rest.front();
      rest.remove_prefix(1);
    }
    if (value != nullptr) *value += byte;
  }
}

// Reads a parameter value into `value`, or passes over it when `value` is null. An unquoted
// value is taken up to the next white space, comment or ";", whatever bytes it holds:
// generators write boundaries with "=" and "/" unquoted, and readers accept them.
void ReadParameterValue(std::string_view& rest, std::string* value) {
  if (!rest.empty() && rest.front() == '"') return ReadQuotedString(rest, value);
  std::size_t length = 0;
  while (length < rest.size() && !IsSpace(rest[length]) && rest[length] != ';' &&
         rest[length] != '(' && rest[length] != '"') {
    ++length;
  }
  if (value != nullptr) value->assign(rest.substr(0, length));
  rest.remove_prefix(length);
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// One piece of an RFC 2231 parameter: name*0=, name*1*=, or name*= alone.
struct Section {
  bool extended;  // percent-encoded, the first one with a charset'language' prefix
  std::string value;
};

// Reads the section number in an attribute's suffix ("*3*" after the name); false for
// anything else. A number has at most four digits, which bounds the sections of a value.
bool ReadSectionNumber(std::string_view suffix, std::size_t& index, bool& extended) {
  if (!suffix.starts_with('*')) return false;
  suffix.remove_prefix(1);
  index = 0;
  extended = suffix.empty() || suffix.ends_with('*');
  if (suffix.empty()) return true;
  if (extended) suffix.remove_suffix(1);
  if (suffix.empty() || suffix.size() > 4) return false;
  for (char digit : suffix) {
    if (digit < '0' || digit > '9') return false;
    index = index * 10 + static_cast<std::size_t>(digit - '0');
  }
  return true;
}

// Drops "charset'language'" in front of the first extended section's value.
std::string_view WithoutCharsetPrefix(std::string_view value) {
  const std::size_t first = value.find('\'');
  if (first == std::string_view::npos) return value;
  const std::size_t second = value.find('\'', first + 1);
  return second == std::string_view::npos ? value : value.substr(second + 1);
}

// Joins sections 0, 1, 2, ... up to the first gap.
std::optional<std::string> JoinSections(const std::vector<std::optional<Section>>& sections) {
  if (sections.empty() || !sections[0]) return std::nullopt;
  std::string value;
  for (std::size_t index = 0; index < sections.size() && sections[index]; ++index) {
    const Section& section = *sections[index];
    if (!section.extended) {
      value += section.value;
    } else {
      value += PercentDecoded(index == 0 ? WithoutCharsetPrefix(section.value)
                                         : std::string_view(section.value));
    }
  }
  return value;
}

}  // namespace

std::optional<std::string> ContentType::Parameter(std::string_view name) const {
  std::optional<std::string> plain;
  std::vector<std::optional<Section>> sections;  // by number; of a repeated one, the first
  std::string_view rest = parameters;
  for (;;) {
    // Up to the next ";": anything else there is passed over.
    const std::size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
    SkipSpaceAndComments(rest);
    const std::string_view attribute = ReadToken(rest);
    SkipSpaceAndComments(rest);
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    SkipSpaceAndComments(rest);
    const bool named = attribute.size() >= name.size() &&
                       EqualsIgnoringCase(attribute.substr(0, name.size()), name);
    std::size_t index = 0;
    bool extended = false;
    std::string* value = nullptr;  // where the value goes; nowhere when it does not count
    if (named && attribute.size() == name.size()) {
      if (!plain) value = &plain.emplace();
    } else if (named && ReadSectionNumber(attribute.substr(name.size()), index, extended)) {
      if (index >= sections.size()) sections.resize(index + 1);
      if (!sections[index]) value = &sections[index].emplace(Section{extended, {}}).value;
    }
    ReadParameterValue(rest, value);
  }
  std::optional<std::string> joined = JoinSections(sections);
  return joined ? joined : plain;
}

std::optional<ContentType> ParseContentType(std::string_view value) {
  std::string_view rest = value;
  SkipSpaceAndComments(rest);
  ContentType contentType;
  contentType.type = Lower(ReadToken(rest));
  SkipSpaceAndComments(rest);
  if (contentType.type.empty() || rest.empty() || rest.front() != '/') return std::nullopt;
  rest.remove_prefix(1);
  SkipSpaceAndComments(rest);
  contentType.subtype = Lower(ReadToken(rest));
  if (contentType.subtype.empty()) return std::nullopt;
  contentType.parameters = rest;
  return contentType;
}

std::optional<ContentType> ContentTypeField(std::string_view header) {
  const std::optional<std::string> value = FieldValue(header, "Content-Type");
  if (!value) return std::nullopt;
  return ParseContentType(*value);
}

TransferEncoding TransferEncodingField(std::string_view header) {
  const std::optional<std::string> value = FieldValue(header, "Content-Transfer-Encoding");
  if (!value) return TransferEncoding::kIdentity;
  std::string_view rest = *value;
  SkipSpaceAndComments(rest);
  const std::string mechanism = Lower(ReadToken(rest));
  if (mechanism == "base64") return TransferEncoding::kBase64;
  if (mechanism == "quoted-printable") return TransferEncoding::kQuotedPrintable;
  return TransferEncoding::kIdentity;
}

std::string FormatParameter(std::string_view name, std::string_view value) {
  std::string formatted(name);
  formatted += '=';
  if (!value.empty() && std::all_of(value.begin(), value.end(), IsTokenByte)) {
    return formatted += value;
  }
  formatted += '"';
  for (char byte : value) {
    if (byte == '"' || byte == '\\') formatted += '\\';
    formatted += byte;
  }
  return formatted += '"';
}
