// The MIME fields that tell how a body is to be read: Content-Type with its parameters
// (RFC 2045, with RFC 2231 parameter continuations and charset prefixes) and
// Content-Transfer-Encoding. Comments and white space between the parts are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ContentType {
  std::string type;        // lower case: "multipart"
  std::string subtype;     // lower case: "digest"
  std::string parameters;  // the unfolded text after the subtype, read by Parameter()

  bool Is(std::string_view wantedType, std::string_view wantedSubtype) const {
    return type == wantedType && subtype == wantedSubtype;
  }

  // The value of the parameter called `name` (any case), unquoted; where RFC 2231 sections
  // (name*0, name*1*, ...) are there, their value joined, which wins over a plain one. Of
  // two plain ones the first counts. A parameter that cannot be read is passed over.
  std::optional<std::string> Parameter(std::string_view name) const;
};

// Reads a Content-Type value (unfolded). None when it holds no type/subtype.
std::optional<ContentType> ParseContentType(std::string_view value);

// The header's Content-Type, or none when it has none or one that cannot be read (RFC 2045
// then gives the default of the context: text/plain, or message/rfc822 in a digest).
std::optional<ContentType> ContentTypeField(std::string_view header);

enum class TransferEncoding {
  kIdentity,  // 7bit, 8bit, binary, none given, or one not known: the body as it stands
  kBase64,
  kQuotedPrintable,
};

TransferEncoding TransferEncodingField(std::string_view header);

// "name=value", the value quoted where it holds anything but token characters.
std::string FormatParameter(std::string_view name, std::string_view value);
