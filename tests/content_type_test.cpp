/*
 * Runs tables of MIME header values through the Content-Type parser and compares type, subtype and
 * looked-up parameters with what each case expects. Further tests start one step earlier, from a
 * header block in which the field must first be found and unfolded, and treat the transfer
 * encoding in the same way. The last test goes the opposite way: it writes a parameter and feeds
 * the result back to the parser, so writer and parser have to agree on quoting. The tests share no
 * state and can run in any order.
 */
#include "digest/mail/content_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/text_fixtures.h"

namespace {

// Parameters looked up, and the value each should have (none: absent).
using Lookups = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Sections are joined by number, not by position: b*1=y; b*0=x gives "xy", while b*0=x; b*2=z
// stops at "x" because section 1 is missing. Percent escapes are decoded only in a section whose
// name ends in "*", so b*0*=''a%20b; b*1=c%20 gives "a b" followed by the untouched "c%20".
TEST(ParseContentType, TypeSubtypeAndParameters) {
  const struct {
    const char* name;
    std::string value;
    std::string type;
    std::string subtype;
    // Holds just the lookups that matter to the case; a parameter that is parsed but not listed
    // here goes unnoticed.
    Lookups parameters;
  } cases[] = {
      {"quoted boundary with a space (nmh)",
       R"(multipart/digest; boundary="----- =_aaaaaaaaaa0")",
       "multipart",
       "digest",
       {{"boundary", "----- =_aaaaaaaaaa0"}, {"charset", std::nullopt}}},
      {"Mailman's boundary",
       R"(multipart/mixed; boundary="===============891200991305565==")",
       "multipart",
       "mixed",
       {{"boundary", "===============891200991305565=="}}},
      {"type and names in any case, value as written",
       "Multipart/MIXED; BOUNDARY=AbC",
       "multipart",
       "mixed",
       {{"boundary", "AbC"}, {"BOUNDARY", "AbC"}}},
      {"unquoted value with specials, as generators write them",
       "multipart/mixed; boundary===_x/y==",
       "multipart",
       "mixed",
       {{"boundary", "==_x/y=="}}},
      {"several parameters, white space around",
       "text/plain ;charset = utf-8 ; format=flowed",
       "text",
       "plain",
       {{"charset", "utf-8"}, {"format", "flowed"}}},
      {"comments anywhere",
       R"((c) text (c) / (c) plain (c); (c) charset (c) = (c) "x" (c))",
       "text",
       "plain",
       {{"charset", "x"}}},
      {"nested comment with a quoted parenthesis",
       R"(text/plain (a (b \) c) d); charset=x)",
       "text",
       "plain",
       {{"charset", "x"}}},
      {"comment right after an unquoted value",
       "multipart/digest; boundary=abc(comment)",
       "multipart",
       "digest",
       {{"boundary", "abc"}}},
      {"backslashes in a quoted value",
       R"(multipart/mixed; boundary="a\"b\\c")",
       "multipart",
       "mixed",
       {{"boundary", "a\"b\\c"}}},
      {"unterminated quote runs to the end",
       R"(multipart/mixed; boundary="abc)",
       "multipart",
       "mixed",
       {{"boundary", "abc"}}},
      {"a parameter that cannot be read is passed over",
       "text/plain; junk; =x; charset=utf-8",
       "text",
       "plain",
       {{"charset", "utf-8"}, {"junk", std::nullopt}}},
      {"a longer name is another parameter",
       "text/plain; charsets=a; charset=b",
       "text",
       "plain",
       {{"charset", "b"}}},
      {"trailing semicolon", "text/plain;", "text", "plain", {{"charset", std::nullopt}}},
      {"repeated parameter: the first counts",
       "text/plain; charset=a; charset=b",
       "text",
       "plain",
       {{"charset", "a"}}},
      {"continuations joined",
       R"(multipart/mixed; boundary*0="abc"; boundary*1="def")",
       "multipart",
       "mixed",
       {{"boundary", "abcdef"}}},
      {"continuations out of order",
       "multipart/mixed; b*1=y; b*0=x",
       "multipart",
       "mixed",
       {{"b", "xy"}}},
      {"continuations up to the first gap",
       "multipart/mixed; b*0=x; b*2=z",
       "multipart",
       "mixed",
       {{"b", "x"}}},
      {"repeated section: the first counts",
       "multipart/mixed; b*0=x; b*0=w; b*1=y",
       "multipart",
       "mixed",
       {{"b", "xy"}}},
      {"no section 0: no joined value",
       "multipart/mixed; b*1=y",
       "multipart",
       "mixed",
       {{"b", std::nullopt}}},
      {"extended value: charset prefix dropped, percent escapes decoded",
       "text/plain; title*=us-ascii'en-us'This%20is%20%2A%2A%2Afun%2A%2A%2A",
       "text",
       "plain",
       {{"title", "This is ***fun***"}}},
      {"extended and plain sections mixed",
       "text/plain; b*0*=''a%20b; b*1=c%20",
       "text",
       "plain",
       {{"b", "a bc%20"}}},
      {"malformed percent escape kept",
       "text/plain; b*=''100%; c*=''%zz",
       "text",
       "plain",
       {{"b", "100%"}, {"c", "%zz"}}},
      {"malformed sections passed over",
       "text/plain; b*x=1; b*12345=2; b**=3; b=plain",
       "text",
       "plain",
       {{"b", "plain"}}},
      {"a joined value wins over a plain one",
       "multipart/mixed; boundary=plain; boundary*0=jo; boundary*1=ined",
       "multipart",
       "mixed",
       {{"boundary", "joined"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ContentType> parsed = ParseContentType(c.value);
    // Ends the whole test, remaining cases included, when nothing was parsed, because the lines
    // below dereference the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->type, c.type);
    EXPECT_EQ(parsed->subtype, c.subtype);
    for (const auto& [parameter, value] : c.parameters) {
      // Compares two optionals, so a missing parameter equals std::nullopt but differs from a
      // parameter with an empty value.
      EXPECT_EQ(parsed->Parameter(parameter), value) << parameter;
    }
  }
}

// Both halves and the slash between them are required, and the type must be a bare token. "(only a
// comment)" leaves nothing once the comment is skipped, and "text" in quotes fails although a
// quoted string is fine as a parameter value.
TEST(ParseContentType, NoTypeAndSubtypeIsNoContentType) {
  for (const char* value :
       {"", "text", "text/", "/plain", "text plain", "(only a comment)", "\"text\"/plain"}) {
    EXPECT_FALSE(ParseContentType(value).has_value()) << value;
  }
}

TEST(ContentType, Is) {
  // Written in mixed case while the arguments below are in small letters, so the match has to hold
  // whatever case the header uses.
  const ContentType type = *ParseContentType("Multipart/Digest; Boundary=\"x y\"");
  EXPECT_TRUE(type.Is("multipart", "digest"));
  // This call differs in the subtype alone and the next in the type alone, so a match on one half
  // is not enough.
  EXPECT_FALSE(type.Is("multipart", "mixed"));
  EXPECT_FALSE(type.Is("message", "digest"));
}

TEST(ContentTypeField, ReadsTheUnfoldedField) {
  // The boundary stands on a continuation line, so it is found only if the field is unfolded
  // before it is parsed. The "=" signs at both ends belong to the value and must survive.
  const std::optional<ContentType> folded = ContentTypeField(
      Crlf("From: a\nContent-Type: multipart/digest;\n boundary=\"===============6195==\"\n"));
  ASSERT_TRUE(folded.has_value());
  EXPECT_EQ(folded->Parameter("boundary"), "===============6195==");
  // A missing field and a field whose value has no "type/subtype" give the same empty result, so a
  // caller cannot tell the two apart by it.
  EXPECT_FALSE(ContentTypeField(Crlf("From: a\n")).has_value());
  EXPECT_FALSE(ContentTypeField(Crlf("Content-Type: garbage\n")).has_value());
}

// White space and comments around the mechanism are skipped and the whole word is compared, so
// "base64x" is not base64. An unknown mechanism such as x-uuencode and a missing field both fall
// back to kIdentity, the same result as for 7bit, 8bit and binary.
TEST(TransferEncodingField, MechanismInAnyCase) {
  const struct {
    std::string header;
    TransferEncoding encoding;
  } cases[] = {
      {Crlf("Content-Transfer-Encoding: base64\n"), TransferEncoding::kBase64},
      {Crlf("content-transfer-encoding: BASE64\n"), TransferEncoding::kBase64},
      {Crlf("Content-Transfer-Encoding:  Quoted-Printable \n"), TransferEncoding::kQuotedPrintable},
      {Crlf("Content-Transfer-Encoding: (why) quoted-printable (c)\n"),
       TransferEncoding::kQuotedPrintable},
      {Crlf("Content-Transfer-Encoding: 7bit\n"), TransferEncoding::kIdentity},
      {Crlf("Content-Transfer-Encoding: 8bit\n"), TransferEncoding::kIdentity},
      {Crlf("Content-Transfer-Encoding: binary\n"), TransferEncoding::kIdentity},
      {Crlf("Content-Transfer-Encoding: x-uuencode\n"), TransferEncoding::kIdentity},
      {Crlf("Content-Transfer-Encoding: base64x\n"), TransferEncoding::kIdentity},
      {Crlf("From: a\n"), TransferEncoding::kIdentity},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferEncodingField(c.header), c.encoding) << c.header;
}

TEST(FormatParameter, QuotesWhatIsNoToken) {
  EXPECT_EQ(FormatParameter("charset", "utf-8"), "charset=utf-8");
  EXPECT_EQ(FormatParameter("charset", "ISO-2022-JP"), "charset=ISO-2022-JP");
  EXPECT_EQ(FormatParameter("charset", "a b"), "charset=\"a b\"");
  // Inside the quotes a backslash goes before a quote and before a backslash: the five characters
  // a"b\c are written as seven.
  EXPECT_EQ(FormatParameter("x", "a\"b\\c"), R"(x="a\"b\\c")");
  // An empty value needs its quotes, since a token has at least one character.
  EXPECT_EQ(FormatParameter("x", ""), "x=\"\"");
  // What is written reads back the same.
  for (const char* value : {"utf-8", "a b", "a\"b\\c", "=?;"}) {
    // "=?;" is the most telling value here: written bare, its semicolon would end the parameter
    // and only "=?" would be read back.
    const std::optional<ContentType> type =
        ParseContentType(std::string("text/plain; ") + FormatParameter("charset", value));
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->Parameter("charset"), value);
  }
}

}  // namespace
