/*
 * Checks the helpers that take a mail header apart: cutting a message at its empty line,
 * recognizing a field line, looking up a field's value and comparing names without regard to case.
 * Apart from the short list of name comparisons, the tests are tables, with CR LF and bare LF
 * input side by side where line ends matter.
 */
#include "digest/mail/message_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/text_fixtures.h"

namespace {

// The empty line belongs to neither piece, while the header keeps the line end of its last field.
// Without an empty line the whole text is header and the body is empty.
TEST(SplitAtEmptyLine, CutsAtTheFirstEmptyLine) {
  const struct {
    const char* name;
    std::string message;
    std::string header;
    std::string body;
  } cases[] = {
      {"header and body", Crlf("A: 1\nB: 2\n\nbody\n\nmore"), Crlf("A: 1\nB: 2\n"),
       Crlf("body\n\nmore")},
      {"LF line ends", "A: 1\n\nbody", "A: 1\n", "body"},
      {"begins with an empty line: no header", Crlf("\nbody"), "", "body"},
      {"no empty line: all header", Crlf("A: 1\nB: 2"), Crlf("A: 1\nB: 2"), ""},
      {"empty line last", Crlf("A: 1\n\n"), Crlf("A: 1\n"), ""},
      {"a line of spaces is not empty", Crlf("A: 1\n \nB"), Crlf("A: 1\n \nB"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderAndBody pieces = SplitAtEmptyLine(c.message);
    EXPECT_EQ(pieces.header, c.header);
    EXPECT_EQ(pieces.body, c.body);
  }
}

// The form alone decides: "Message: 1" passes although it need not be a mail field, and a space
// before the colon or a byte from 128 up in the name fails.
TEST(IsFieldLine, NameOfPrintableAsciiThenColon) {
  const struct {
    const char* line;
    bool field;
  } cases[] = {
      {"Subject: x", true},           {"Subject:", true},
      {"Message: 1", true},           {"a:b", true},
      {"X-Mailman-Version: 3", true}, {":no name", false},
      {"Sub ject: x", false},         {" Subject: x", false},
      {"Subject : x", false},         {"no colon here", false},
      {"From someone", false},        {"------------------------------", false},
      {"X-\x82\xa0: y", false},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFieldLine(c.line), c.field) << c.line;
}

// A fold loses its line end but keeps its white space, so "a", " b" and a tab plus "c" give "a b",
// tab, "c". A field that is present but empty gives "", which the optional keeps apart from an
// absent one.
TEST(FieldValue, FindsTheFirstFieldByNameInAnyCaseUnfolded) {
  const struct {
    const char* name;
    std::string header;
    const char* field;
    std::optional<std::string> value;
  } cases[] = {
      {"plain", Crlf("From: a\nSubject: hello\n"), "Subject", "hello"},
      {"name in another case", Crlf("content-TYPE: text/plain\n"), "Content-Type", "text/plain"},
      {"first of two", Crlf("Subject: one\nSubject: two\n"), "Subject", "one"},
      {"folded: line ends out, folding white space kept", Crlf("Subject: a\n b\n\tc\nX: y\n"),
       "Subject", "a b\tc"},
      {"folded with LF", "Subject: a\n b\n", "Subject", "a b"},
      {"white space around the value dropped", Crlf("Subject:   x  \n"), "Subject", "x"},
      {"empty value", Crlf("Subject:\nX: y\n"), "Subject", ""},
      {"no line end at the end", "Subject: last", "Subject", "last"},
      {"longer name is another field", Crlf("Subjects: x\n"), "Subject", std::nullopt},
      {"continuation of another field is not a field", Crlf("X: 1\n Subject: no\n"), "Subject",
       std::nullopt},
      {"the header ends at the empty line", Crlf("A: 1\n\nSubject: in the body\n"), "Subject",
       std::nullopt},
      {"absent", Crlf("From: a\n"), "Subject", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldValue(c.header, c.field), c.value);
  }
}

// "[" and "{" differ by 0x20, just as "A" and "a" do, and so do the bytes 0xC1 and 0xE1; folding
// by that bit without checking for a letter would make these pairs equal.
TEST(EqualsIgnoringCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(EqualsIgnoringCase("Content-Type", "cONTENT-tYPE"));
  EXPECT_FALSE(EqualsIgnoringCase("From", "Fro"));
  EXPECT_FALSE(EqualsIgnoringCase("\xc1", "\xe1")) << "bytes from 128 up are not letters";
  EXPECT_FALSE(EqualsIgnoringCase("[", "{"));
}

}  // namespace
