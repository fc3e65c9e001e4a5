/*
 * Checks, by table, the routines that copy a header from a digest into a message. Each row gives a
 * text, the bytes the routine must write and what is then left to read. ExpectCopies runs a row on
 * a routine passed as a function pointer, so one check serves the field name, the value, the whole
 * field and the empty line after the header. The read cursor goes in by reference, and the row's
 * remainder pins where the routine leaves it.
 */
#include "digest/header_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CopyCase {
  const char* name;
  // A std::string rather than a C string, because some rows hold a NUL with further bytes behind
  // it: a routine that ran past the NUL would write those bytes or leave the cursor among them.
  std::string input;
  std::string written;
  std::string rest;  // what the read cursor stands on afterwards
};

using Copier = void (*)(const char*&, MessageWriter&);

void ExpectCopies(Copier copy, const CopyCase& c) {
  SCOPED_TRACE(c.name);
  MessageWriter write(4);  // small, so the cases also make it grow
  const char* read = c.input.c_str();
  copy(read, write);
  EXPECT_EQ(std::string(write.WrittenSince(0)), c.written);
  // Reads from the cursor to the next NUL, so an empty remainder means that the routine stopped on
  // a NUL.
  EXPECT_EQ(std::string(read), c.rest);
}

TEST(CopyFieldName, NormalisesNameAndColonSpace) {
  // One space after the colon belongs to the name and is supplied when absent: "Subject:abc" and
  // "Subject: abc" both write "Subject: " and leave "abc", while the second space of "From:  two"
  // stays for the value. White space is skipped only before the name, so a line without a colon
  // has its line end copied as part of the name.
  const CopyCase cases[] = {
      {"no space after colon", "Subject:abc\r\n", "Subject: ", "abc\r\n"},
      {"one space kept", "Subject: abc\r\n", "Subject: ", "abc\r\n"},
      {"second space is value", "From:  two\r\n", "From: ", " two\r\n"},
      {"indentation removed", "   Date: x\r\n", "Date: ", "x\r\n"},
      {"tab indentation removed", "\tDate: x\r\n", "Date: ", "x\r\n"},
      {"blank lines skipped", "\r\n\r\n  To: y\r\n", "To: ", "y\r\n"},
      {"line without colon runs on", "no colon\r\nnext: v", "no colon\r\nnext: ", "v"},
      {"Shift-JIS lead byte not skipped", "\x81\x40X: v", "\x81\x40X: ", "v"},
      {"colon last in text", "X:", "X: ", ""},
      {"text ends before colon", "  no colon at all", "no colon at all", ""},
      {"only white space", " \r\n", "", ""},
      {"name longer than two blocks", "X-A-Field-Name-Of-More-Than-Thirty-Two-Bytes:v\r\n",
       "X-A-Field-Name-Of-More-Than-Thirty-Two-Bytes: ", "v\r\n"},
      {"NUL before the colon", std::string("ab\0: v", 6), "ab", ""},
  };
  for (const CopyCase& c : cases) ExpectCopies(CopyFieldName, c);
}

TEST(CopyFieldValue, CopiesLineAndJoinsFolds) {
  // Folded lines are joined with nothing between them: "one\r\n two" loses the CR LF and the space
  // and becomes "onetwo". Only the CR directly before the LF goes, so "a\r\r\n b" keeps its first
  // one. When the text runs out, no line end is added.
  const CopyCase cases[] = {
      {"plain line", "value\r\nNext: x", "value\r\n", "Next: x"},
      {"folded with one space", "one\r\n two\r\nNext", "onetwo\r\n", "Next"},
      {"folded with tab and spaces", "one\r\n\t  two\r\nNext", "onetwo\r\n", "Next"},
      {"three lines joined", "a\r\n b\r\n c\r\nNext", "abc\r\n", "Next"},
      {"empty line ends value", "a\r\n\r\nbody", "a\r\n", "\r\nbody"},
      {"lone LF fold keeps the value", "ab\n cd\r\nN", "abcd\r\n", "N"},
      {"CR before CR LF stays", "a\r\r\n b\r\nN", "a\rb\r\n", "N"},
      {"text ends in value", "abc", "abc", ""},
      {"text ends after fold", "a\r\n  ", "a", ""},
      {"lines longer than two blocks",
       "a value of more than thirty-two bytes\r\n\t and a fold\r\nN",
       "a value of more than thirty-two bytesand a fold\r\n", "N"},
      {"NUL in the value", std::string("ab\0c\r\nN", 7), "ab", ""},
      {"CR without LF stays in the value", "a\rb\r\n c\r\nN", "a\rbc\r\n", "N"},
      {"Shift-JIS value", "\x82\xa0\x82\xa2\r\n \x82\xa4\r\nN", "\x82\xa0\x82\xa2\x82\xa4\r\n",
       "N"},
  };
  for (const CopyCase& c : cases) ExpectCopies(CopyFieldValue, c);
}

// A whole field must come out as CopyFieldName followed by CopyFieldValue would write it,
// whether or not its first line can go over as it stands.
TEST(CopyField, WritesNameThenValue) {
  // "Date: x y" already has the form to be written. "To:y" does not, as it lacks the space, and
  // "A: b\n c" shows only at its lone LF that the value goes on.
  const CopyCase cases[] = {
      {"line as it stands", "Date: x y\r\nNext: z", "Date: x y\r\n", "Next: z"},
      {"indented, folded", "  Subject: a\r\n\tb\r\nN", "Subject: ab\r\n", "N"},
      {"no space after colon", "To:y\r\nN", "To: y\r\n", "N"},
      {"two spaces after colon", "To:  y\r\nN", "To:  y\r\n", "N"},
      {"colon ends the line", "To:\r\nN", "To: \r\n", "N"},
      {"colon space ends the text", "To: ", "To: ", ""},
      {"colon ends the text", "To:", "To: ", ""},
      {"line without colon runs on", "no colon\r\nX: v\r\nN", "no colon\r\nX: v\r\n", "N"},
      {"text ends before colon", "no colon", "no colon", ""},
      {"lone LF, then fold", "A: b\n c\r\nN", "A: bc\r\n", "N"},
      {"CR without LF", "A: b\rc\r\n d\r\nN", "A: b\rcd\r\n", "N"},
      {"NUL in the value", std::string("A: b\0c\r\nN", 10), "A: b", ""},
      {"text ends after fold", "A: b\r\n \t", "A: b", ""},
      {"longer than two blocks", "X-A-Long-Field-Name: a value of more than thirty-two bytes\r\nN",
       "X-A-Long-Field-Name: a value of more than thirty-two bytes\r\n", "N"},
  };
  for (const CopyCase& c : cases) ExpectCopies(CopyField, c);
}

TEST(CopyHeaderEnd, CopiesTwoBytesButNotPastTheEnd) {
  // With one byte left one is copied, with none nothing, and the cursor stays on the terminator.
  const CopyCase cases[] = {
      {"empty line", "\r\nbody", "\r\n", "body"},
      {"text ends after CR", "\r", "\r", ""},
      {"text already ended", "", "", ""},
  };
  for (const CopyCase& c : cases) ExpectCopies(CopyHeaderEnd, c);
}

}  // namespace
