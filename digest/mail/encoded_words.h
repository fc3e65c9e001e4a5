// Header values that a plain digest decoded into its own charset, written back as RFC 2047
// encoded-words: a header holds ASCII only, and a mail client that reads raw 8-bit bytes
// (or ISO-2022-JP escapes) in a header guesses their charset, mostly wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The longest line a stored header value is folded to (RFC 5322), with its field name.
inline constexpr std::size_t kFoldedLineLength = 78;

// How the digest wrote its posts' header values: as they were sent (encoded words and
// all), or decoded into its charset (Mailman), so that what reads as an encoded word in
// them is text the sender wrote. A value that holds 8-bit bytes or ISO-2022-JP escapes was
// decoded in either case.
enum class HeaderValues { kAsSent, kDecoded };

// The value of the field `name` (Subject, From, To, Cc or Keywords), unfolded, as it is
// stored after "name: ", when it holds 8-bit bytes or ISO-2022-JP escapes, or a decoded
// value holds a word that reads as an encoded word; none when it is to stay as it stands
// (ASCII only, another field, or bytes that `digestCharset` does not explain).
//
// The words that hold such bytes, and the decoded words that read as encoded words (so
// that a reader shows them as written, not decoded once more), are written as B-encoded
// words in the charset: ISO-2022-JP where the value holds its escapes, otherwise
// `digestCharset` (US-ASCII for a value of ASCII in a charset no encoded word can name),
// split only between its characters. ISO-2022-JP words each begin and end in ASCII, are
// split next to an ASCII character where the text has one, and carry JIS X 0201 katakana,
// which ISO-2022-JP lacks, as JIS X 0208 katakana. Subject and Keywords are encoded as
// text, word by word, as readers read both. In From, To and Cc only the display names and
// comments are encoded, a quoted display name without its quotes; an address is never, nor one
// whose escape back to ASCII was lost before its "<". White space follows every encoded word but at
// a comment's end. The value is folded at its spaces so that no line exceeds kFoldedLineLength
// where its words allow it.
std::optional<std::string> EncodedFieldValue(std::string_view name, std::string_view value,
                                             std::string_view digestCharset, HeaderValues values);

// The post with each of those fields of its header rewritten by EncodedFieldValue() where
// that gives a value; every other line byte for byte.
std::string WithEncodedHeaderValues(std::string_view post, std::string_view digestCharset,
                                    HeaderValues values);
