/*
 * Checks how header values with non-ASCII text become RFC 2047 encoded words. The short cases are
 * tables that ExpectStored() runs through EncodedFieldValue(), comparing the exact text or the
 * lack of one. Long values are checked by their properties instead: WordTexts() decodes the
 * encoded words again, the Whole functions look for characters cut in two, and the joined texts
 * are held against the input. The last test passes whole posts through WithEncodedHeaderValues(),
 * where the body and the fields that need no change must come out byte for byte.
 */
#include "digest/mail/encoded_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "digest/mail/transfer_decoding.h"
#include "tests/text_fixtures.h"

namespace {

// One row of a table. An empty `stored` and a string equal to `value` are different results: the
// first says that nothing is to be rewritten, the second would be a rewrite.
struct EncodingCase {
  const char* name;
  std::string field;
  std::string value;
  std::string charset;                // the digest's
  std::optional<std::string> stored;  // none: the value stays as it stands
  HeaderValues values = HeaderValues::kAsSent;
};

void ExpectStored(const std::vector<EncodingCase>& cases) {
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares optionals, so a value handed back unchanged fails a row that expects none.
    EXPECT_EQ(EncodedFieldValue(c.field, c.value, c.charset, c.values), c.stored);
  }
}

// Utf-8 "こんにちは", "山田 太郎", "山田", "花子"; ISO-2022-JP "ゾウ"; Shift_JIS "ソゾ", whose
// second bytes are "\" and "]".
const std::string kHello = "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf";
const std::string kYamadaTaro = "\xe5\xb1\xb1\xe7\x94\xb0 \xe5\xa4\xaa\xe9\x83\x8e";
const std::string kYamada = "\xe5\xb1\xb1\xe7\x94\xb0";
const std::string kHanako = "\xe8\x8a\xb1\xe5\xad\x90";
// Two kana of two bytes each between two escapes of three bytes: 10 bytes, all of them 7-bit, so
// only the escapes show that this is not ASCII.
const std::string kJisZou = "\x1b$B%>%&\x1b(B";
const std::string kSjisSoZo = "\x83\x5c\x83\x5d";

// A comma that touches a word goes in with it: the Keywords row encodes 15 bytes of kana and the
// comma, and leaves "palm" outside. The space between two such words goes inside as well, since
// readers drop white space between adjacent encoded words. The label keeps the digest's own
// spelling ("UTF-8" stays in capitals), but JIS escapes in a US-ASCII digest are labelled
// ISO-2022-JP.
TEST(EncodedFieldValue, EncodesTheWordsThatHoldTheDigestsCharset) {
  ExpectStored({
      {"ASCII stays as it stands", "Subject", "Re: [L:00123] plain", "utf-8", std::nullopt},
      {"a field other than Subject, From, To, Cc, Keywords", "X-Note", kHello, "utf-8",
       std::nullopt},
      {"Keywords beside an encoded Subject, as text", "Keywords", kHello + ", palm", "utf-8",
       "=?utf-8?B?44GT44KT44Gr44Gh44GvLA==?= palm"},
      {"8-bit bytes in a digest that says US-ASCII are not guessed at", "Subject", kHello,
       "us-ascii", std::nullopt},
      {"a charset no encoded word can name", "Subject", kHello, "odd charset", std::nullopt},
      {"an escape that is no ISO-2022-JP designation", "Subject", "\x1b$)Cx", "iso-2022-jp",
       std::nullopt},
      {"only the words that hold such bytes", "Subject", "Re: [L:00123] " + kHello, "utf-8",
       "Re: [L:00123] =?utf-8?B?44GT44KT44Gr44Gh44Gv?="},
      {"words of them with a space between are one text", "Subject", kYamadaTaro + " san", "utf-8",
       "=?utf-8?B?5bGx55SwIOWkqumDjg==?= san"},
      {"field names in any case", "subject", kYamada, "UTF-8", "=?UTF-8?B?5bGx55Sw?="},
      {"ISO-2022-JP escapes, the digest's charset named so", "Subject", "Re: " + kJisZou,
       "iso-2022-jp", "Re: =?iso-2022-jp?B?GyRCJT4lJhsoQg==?="},
      {"ISO-2022-JP escapes in a digest that names no charset", "Subject", kJisZou, "us-ascii",
       "=?ISO-2022-JP?B?GyRCJT4lJhsoQg==?="},
      {"Shift_JIS whose second bytes are \\ and ]", "Subject", kSjisSoZo, "Shift_JIS",
       "=?Shift_JIS?B?g1yDXQ==?="},
  });
}

// A reader would show the literal as "x", so a decoded value has to have it encoded once more: its
// 13 bytes become 20 base64 characters. The third row gets there without kDecoded, because raw
// 8-bit text beside the literal shows that the value was decoded; both then share one word of 20
// bytes. An opening "=?" with no end is not enough to need this.
TEST(EncodedFieldValue, WhatReadsAsAnEncodedWordInADecodedValueIsText) {
  const std::string literal = "=?utf-8?q?x?=";
  ExpectStored({
      {"in a digest that decoded its values", "Subject", "About " + literal, "us-ascii",
       "About =?us-ascii?B?PT91dGYtOD9xP3g/PQ==?=", HeaderValues::kDecoded},
      {"in one that copied them as sent, it is an encoded word", "Subject", "About " + literal,
       "us-ascii", std::nullopt},
      {"beside 8-bit text, which the digest decoded", "Subject", kYamada + " " + literal, "utf-8",
       "=?utf-8?B?5bGx55SwID0/dXRmLTg/cT94Pz0=?="},
      {"ASCII that reads as none stays", "Subject", "a=?b", "us-ascii", std::nullopt,
       HeaderValues::kDecoded},
  });
}

// An open escape is closed inside the word with ESC ( B. In From the word ends before "<" and a
// space is put in; in Subject the address stays part of the text, 21 bytes and the 3 of the
// escape. One-byte katakana become two-byte ones: "6" turns into 0x252B, "6^" with its voicing
// mark into the single 0x252C.
TEST(EncodedFieldValue, JapaneseAsEveryReaderReadsIt) {
  ExpectStored({
      {"a name directly before its address", "From", kYamada + "<t@example.jp>", "utf-8",
       "=?utf-8?B?5bGx55Sw?= <t@example.jp>"},
      {"an escape left open before the address", "From", "\x1b$B;3ED<t@example.jp>", "iso-2022-jp",
       "=?iso-2022-jp?B?GyRCOzNFRBsoQg==?= <t@example.jp>"},
      {"an escape left open in a Subject stays as it is", "Subject", "\x1b$B;3ED<t@example.jp>",
       "iso-2022-jp", "=?iso-2022-jp?B?GyRCOzNFRDx0QGV4YW1wbGUuanA+GyhC?="},
      {"JIS X 0201 katakana as JIS X 0208", "Subject", "\x1b(I6\x1b(B", "iso-2022-jp",
       "=?iso-2022-jp?B?GyRCJSsbKEI=?="},
      {"a voiced kana in two bytes as one", "Subject", "\x1b(I6^\x1b(B", "iso-2022-jp",
       "=?iso-2022-jp?B?GyRCJSwbKEI=?="},
      {"a semi-voiced kana", "Subject", "\x1b(IJ_\x1b(B", "iso-2022-jp",
       "=?iso-2022-jp?B?GyRCJVEbKEI=?="},
  });
}

// Quotes go because a reader does not decode an encoded word inside a quoted string, while a
// comment keeps its parentheses outside the word. In the list row the second address would bring
// the line to 84 bytes with "To: " counted, so it is folded after 64.
TEST(EncodedFieldValue, InAddressesOnlyNamesAndCommentsAreEncoded) {
  ExpectStored({
      {"a display name", "From", kYamada + " <taro@example.jp>", "utf-8",
       "=?utf-8?B?5bGx55Sw?= <taro@example.jp>"},
      {"a quoted display name loses its quotes", "From",
       "\"" + kYamadaTaro + "\" <taro@example.jp>", "utf-8",
       "=?utf-8?B?5bGx55SwIOWkqumDjg==?= <taro@example.jp>"},
      {"a comment", "From", "taro@example.jp (" + kYamada + ")", "utf-8",
       "taro@example.jp (=?utf-8?B?5bGx55Sw?=)"},
      {"each name of a list", "To",
       kYamada + " <taro@example.jp>, " + kHanako + " <hanako@example.jp>", "utf-8",
       "=?utf-8?B?5bGx55Sw?= <taro@example.jp>, =?utf-8?B?6Iqx5a2Q?=\r\n <hanako@example.jp>"},
      {"an address is never encoded, in brackets or not", "Cc",
       "<" + kYamada + "@example.jp>, " + kYamada + "@example.jp", "utf-8",
       "<" + kYamada + "@example.jp>, " + kYamada + "@example.jp"},
      {"a comma in a quoted name stays in it", "From", "\"" + kYamada + ", T\" <t@example.jp>",
       "utf-8", "=?utf-8?B?5bGx55SwLCBU?= <t@example.jp>"},
      {"ISO-2022-JP name", "From", kJisZou + " <zou@example.jp>", "iso-2022-jp",
       "=?iso-2022-jp?B?GyRCJT4lJhsoQg==?= <zou@example.jp>"},
  });
}

// The text of the encoded words of a value, each word's on its own.
std::vector<std::string> WordTexts(const std::string& value) {
  std::vector<std::string> texts;
  for (std::size_t at = value.find("=?"); at != std::string::npos; at = value.find("=?", at)) {
    // Reads base64 words only; the 3 steps over "?B?".
    const std::size_t data = value.find("?B?", at) + 3;
    // Base64 has no "?", so the first "?=" after the data is the word's end, also behind "="
    // padding.
    const std::size_t end = value.find("?=", data);
    texts.push_back(DecodeBase64(value.substr(data, end - data)));
    at = end + 2;
  }
  return texts;
}

// Whether a text is whole characters: UTF-8 whose every sequence is complete; Shift_JIS of
// whose every lead byte has its second byte; ISO-2022-JP that opens JIS X 0208 and closes it.
bool WholeUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0 marks a continuation byte where a character should start, as when the word before took the
    // first part of it.
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    // The test for 0 also keeps the loop from standing still. A word that ends in e3 81 fails on
    // the other test: 3 bytes wanted, 2 left.
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}
bool WholeShiftJis(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A lead byte steps over its second byte unseen, which may well be "\" or "]". Bytes from 0xA1
    // to 0xDF are one-byte katakana.
    at += (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
  }
  // A lead byte at the very end carries `at` one past the size. Only the word before a bad cut
  // shows it; the next one may start with a second byte that passes for ASCII.
  return at == text.size();
}
bool WholeIso2022Jp(const std::string& text) {
  // The two escapes take 6 bytes, so an even size means an even number between them, whole
  // two-byte characters. This holds only for words without ASCII.
  return text.starts_with("\x1b$B") && text.ends_with("\x1b(B") && text.size() % 2 == 0;
}

TEST(EncodedFieldValue, LongValuesAreFoldedBetweenWholeCharacters) {
  // One escape in and, after the loop, one out: 160 bytes of kana between them with no ASCII to
  // cut at, so words must bring escapes of their own.
  std::string jis = "\x1b$B";
  std::string sjis = "x";
  // One byte in front, so that no word's length in bytes happens to fall on a character's end.
  std::string utf8 = "x";
  for (int i = 0; i < 40; ++i) {
    utf8 += kHello;
    jis += "%>%&";
    sjis += kSjisSoZo;
  }
  jis += "\x1b(B";
  const struct {
    const char* name;
    std::string field;
    std::string value;
    std::string charset;
    bool (*whole)(const std::string&);
    std::string joined;  // the words' texts joined, where they are no more than the value's
  } cases[] = {
      {"UTF-8", "Subject", utf8, "utf-8", WholeUtf8, utf8},
      {"ISO-2022-JP: each word out of ASCII and back", "Subject", jis, "iso-2022-jp",
       WholeIso2022Jp, ""},
      {"Shift_JIS", "From", sjis + " <a@example.jp>", "Shift_JIS", WholeShiftJis, sjis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> value =
        EncodedFieldValue(c.field, c.value, c.charset, HeaderValues::kAsSent);
    ASSERT_TRUE(value.has_value());
    // The field's name takes room on the first line, so it counts towards that line's length.
    const std::string line = c.field + ": " + *value;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < line.size(); ++lines) {
      // On the last line find() gives npos and min() the end of the text; `at` then passes the
      // size and ends the loop.
      const std::size_t end = std::min(line.find("\r\n", at), line.size());
      EXPECT_LE(end - at, kFoldedLineLength) << "line " << lines;
      at = end + 2;
      if (at < line.size()) {
        EXPECT_EQ(line[at], ' ') << "a folded line goes on with a space";
      }
    }
    // At least two folds, or the checks on cuts would have little to look at.
    EXPECT_GT(lines, 2u);
    std::string joined;
    for (const std::string& text : WordTexts(*value)) {
      EXPECT_TRUE(c.whole(text)) << "a word cut inside a character: " << text;
      joined += text;
    }
    // Left empty for ISO-2022-JP, whose words add escapes the value does not have.
    if (!c.joined.empty()) {
      EXPECT_EQ(joined, c.joined);
    }
  }
}

// GMime's readers join adjacent ISO-2022-JP words and drop the second where one ends in an
// escape back to ASCII and the next begins with an escape out of it: a long value of names
// between spaces is cut next to its spaces instead.
TEST(EncodedFieldValue, IsoJapaneseWordsAreCutNextToAscii) {
  std::string value;
  for (int i = 0; i < 12; ++i) value += "\x1b$B;3ED\x1b(B ";
  // A run with no space in it, longer than one word can hold, so that here a cut between kana
  // cannot be avoided.
  value += "\x1b$B%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&%>%&\x1b(B";
  const std::optional<std::string> stored =
      EncodedFieldValue("Subject", value, "iso-2022-jp", HeaderValues::kAsSent);
  ASSERT_TRUE(stored.has_value());
  const std::vector<std::string> texts = WordTexts(*stored);
  ASSERT_GT(texts.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    joined += texts[i];
    // The last words hold one run of kana with no ASCII in it: only there may they meet so.
    if (i + 1 < texts.size() && joined.size() < value.size() - 40) {
      EXPECT_FALSE(texts[i].ends_with("\x1b(B") && texts[i + 1].starts_with("\x1b$B"))
          << "words " << i << " and " << i + 1;
    }
  }
  // Where words meet, one's escape back to ASCII and the next one's out of it meet too.
  for (std::size_t at; (at = joined.find("\x1b(B\x1b$B")) != std::string::npos;)
    joined.erase(at, 6);
  // The value has a space between its own escapes, so the loop above can only have taken out pairs
  // that the cuts made.
  EXPECT_EQ(joined, value) << "no character lost or added";
}

// The folded Subject comes out on one line, as it is rewritten; X-Note and the body keep their
// 8-bit bytes. In the ASCII post even the fold with its tab stays.
TEST(WithEncodedHeaderValues, RewritesOnlyTheFieldsThatNeedIt) {
  const std::string post = "Date: Mon, 1 Jan 2024\nFrom: " + kYamada +
                           " <taro@example.jp>\nSubject: Re:\n " + kHello + "\nX-Note: " + kHello +
                           "\n\n" + kHello + "\n";
  EXPECT_EQ(WithEncodedHeaderValues(Crlf(post), "utf-8", HeaderValues::kAsSent),
            Crlf("Date: Mon, 1 Jan 2024\nFrom: =?utf-8?B?5bGx55Sw?= <taro@example.jp>\n"
                 "Subject: Re: =?utf-8?B?44GT44KT44Gr44Gh44Gv?=\nX-Note: " +
                 kHello + "\n\n" + kHello + "\n"));
  const std::string ascii = Crlf("From: a@example.org\nSubject: folded\n\tvalue\n\nbody\n");
  EXPECT_EQ(WithEncodedHeaderValues(ascii, "utf-8", HeaderValues::kAsSent), ascii);
}

}  // namespace
