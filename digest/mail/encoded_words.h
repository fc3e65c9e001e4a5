// Header values that a plain digest decoded into its own charset, written back as RFC 2047
// encoded-words: a header holds ASCII only, and a mail client that reads raw 8-bit bytes
// (or ISO-2022-JP escapes) in a header guesses their charset, mostly wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The longest line a stored header value is folded to (RFC 5322), with its field name.
inline constexpr std::size_t kFoldedLineLength = 78;

// The value of the field `name` (Subject, From, To or Cc), unfolded, as it is stored after
// "name: ", when it holds 8-bit bytes or ISO-2022-JP escapes; none when it is to stay as it
// stands (ASCII only, another field, or bytes that `digestCharset` does not explain).
//
// The words that hold such bytes are written as B-encoded words in the charset: ISO-2022-JP
// where the value holds its escapes (each encoded word beginning and ending in ASCII),
// otherwise `digestCharset`, split only between its characters. In From, To and Cc only the
// display names and comments are encoded, a quoted display name without its quotes; an
// address is never. The value is folded at its spaces so that no line exceeds
// kFoldedLineLength where its words allow it.
std::optional<std::string> EncodedFieldValue(std::string_view name, std::string_view value,
                                             std::string_view digestCharset);

// The post with each Subject, From, To and Cc field of its header rewritten by
// EncodedFieldValue() where that gives a value; every other line byte for byte.
std::string WithEncodedHeaderValues(std::string_view post, std::string_view digestCharset);
