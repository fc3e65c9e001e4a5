// The two content transfer encodings of RFC 2045, decoded in one pass each.
#pragma once

#include <string>
#include <string_view>

// Base64: bytes outside the alphabet (line ends, white space) are passed over; "=" ends a
// group, and decoding goes on after it, so that joined encoded pieces decode too. A group
// cut short at the end gives the bytes it holds whole.
std::string DecodeBase64(std::string_view encoded);

// Quoted-printable: "=XX" (either case of hex digit) is that byte; "=" at the end of a line
// is a soft line break; white space at the end of a line is transport padding and dropped;
// an "=" that begins neither is kept. Hard line ends are kept as they are (CR LF or LF).
std::string DecodeQuotedPrintable(std::string_view encoded);

// The value of a hex digit of either case, or -1 for any other byte.
int HexDigitValue(char byte);

// Every LF without a CR in front of it becomes CR LF, as the mail client keeps text.
std::string WithCrLfLineEnds(std::string_view text);
