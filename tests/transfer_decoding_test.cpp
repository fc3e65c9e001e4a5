/*
 * Checks the three text conversions of a mail body: base64 decoding, quoted-printable decoding and
 * the change of lone line feeds to CR LF. Tables of named cases pin the handling of malformed
 * input, padding and line breaks. For base64, a small encoder written here also feeds the decoder,
 * so that a round trip covers all byte values.
 */
#include "digest/mail/transfer_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of a table. The line-end test uses it too, with `encoded` as the input and `decoded` as
// the expected result.
struct DecodeCase {
  const char* name;
  std::string encoded;
  std::string decoded;
};

TEST(DecodeBase64, DecodesAndPassesOverWhatIsNotInTheAlphabet) {
  // A group ends at its padding: in "YQ=Y" the first two characters give "a", and the last "Y"
  // starts a new group whose six bits are too few for a byte.
  const DecodeCase cases[] = {
      {"empty", "", ""},
      {"one byte, padded", "YQ==", "a"},
      {"two bytes, padded", "YWI=", "ab"},
      {"three bytes", "YWJj", "abc"},
      {"CR LF line breaks", "YWJj\r\nZGVm\r\n", "abcdef"},
      {"LF line breaks", "YWJj\nZGVm", "abcdef"},
      {"white space and junk passed over", " Y W\tJj*!\r\n", "abc"},
      {"joined encoded pieces", "YQ==YWI=", "aab"},
      {"padding missing at the end", "YWI", "ab"},
      {"one sextet alone holds no byte", "YWJjZ", "abc"},
      {"eight-bit bytes", "44GC/w==", "\xe3\x81\x82\xff"},
      {"NUL bytes", "AAA=", std::string(2, '\0')},
      {"a byte after padding starts a new group", "YQ=Y", "a"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeBase64(c.encoded), c.decoded) << c.name;
}

// A plain encoder to check the decoder against, with line breaks every 76 characters.
std::string EncodeBase64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended where char is signed, which would
    // overwrite the bits of earlier bytes in the group.
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kAlphabet[(group >> 18) & 63];
    encoded += kAlphabet[(group >> 12) & 63];
    // A missing byte becomes padding: "a" is 0x610000 as a group, its first two sextets are 24 and
    // 16, so "YQ==" results.
    encoded += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    encoded += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    // A full line is 76 characters plus CR LF, 78 in all, so the remainder is 76 just when a line
    // fills up, after 57 input bytes.
    if (encoded.size() % 78 == 76) encoded += "\r\n";
  }
  return encoded;
}

TEST(DecodeBase64, UndoesEncodingOfEveryByteAtEveryLength) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(255 - value);
  // Lengths 0 to 256 end in one-, two- and three-byte groups, both within a line and right at a
  // line break.
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string original = bytes.substr(0, length);
    ASSERT_EQ(DecodeBase64(EncodeBase64(original)), original) << length;
  }
}

TEST(DecodeQuotedPrintable, DecodesEscapesAndSoftLineBreaks) {
  // An escape takes exactly two hex digits, so "=0Ab" is a line feed and then "b".
  const DecodeCase cases[] = {
      {"plain text", "abc", "abc"},
      {"escaped equals sign", "a=3Db", "a=b"},
      {"eight-bit bytes", "=E3=81=82", "\xe3\x81\x82"},
      {"lower-case hex digits", "=e3=81=82", "\xe3\x81\x82"},
      {"soft line break, CR LF", "abc=\r\ndef", "abcdef"},
      {"soft line break, LF", "abc=\ndef", "abcdef"},
      {"soft line break with padding after it", "abc= \t\r\ndef", "abcdef"},
      {"trailing white space is padding", "abc \t\r\ndef  ", "abc\r\ndef"},
      {"encoded trailing space stays", "abc=20\r\n", "abc \r\n"},
      {"hard line ends kept as they are", "a\r\nb\nc\r\n", "a\r\nb\nc\r\n"},
      {"encoded line end", "a=0D=0Ab", "a\r\nb"},
      {"equals sign before no hex digits kept", "=G1 a=4", "=G1 a=4"},
      {"one hex digit only", "=4x", "=4x"},
      {"soft line break at the very end", "abc=", "abc"},
      {"empty lines", "\r\n\r\n", "\r\n\r\n"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeQuotedPrintable(c.encoded), c.decoded) << c.name;
  }
}

TEST(WithCrLfLineEnds, GivesEveryLoneLineFeedItsCarriageReturn) {
  // In "mixed" the last line feed follows another line feed, not a carriage return, so it gains
  // its own.
  const DecodeCase cases[] = {
      {"LF", "a\nb\n", "a\r\nb\r\n"},
      {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"mixed", "a\nb\r\n\n", "a\r\nb\r\n\r\n"},
      {"LF first", "\nx", "\r\nx"},
      {"lone CR kept", "a\rb", "a\rb"},
      {"no line end", "abc", "abc"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(WithCrLfLineEnds(c.encoded), c.decoded) << c.name;
}

}  // namespace
