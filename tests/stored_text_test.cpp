/*
 * Checks how AppendStoredText adds a message's text to the end of a buffer under two independent
 * switches, one turning CR LF into LF and one quoting From lines. The first test gives each case a
 * fresh buffer; the second carries one buffer through several calls, so text left from an earlier
 * call must survive the next.
 */
#include "stand_in_host/stores/stored_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AppendStoredText, ConvertsLineEndsAndQuotesFromLinesExactly) {
  const struct {
    const char* name;
    std::string text;
    // Takes out only the CR directly before an LF: "a\r\r\n" keeps its first CR and becomes
    // "a\r\n".
    bool toLineFeeds;
    // Puts one ">" before a line made of any number of ">" and then "From " with its space, so
    // ">>From c" gains a third ">" while "Fromage" and ">>" stay.
    bool quoteFromLines;
    std::string stored;
  } cases[] = {
      {"as given", "a\r\nFrom b\r\n", false, false, "a\r\nFrom b\r\n"},
      {"CR LF to LF", "a\r\nb\r\n\r\nc", true, false, "a\nb\n\nc"},
      {"LF lines stay", "a\nb\n", true, false, "a\nb\n"},
      {"CR of its own stays", "a\rb\r\n\rc\r", true, false, "a\rb\n\rc\r"},
      {"CR before CR LF stays", "a\r\r\n", true, false, "a\r\n"},
      {"only a CR LF", "\r\n", true, false, "\n"},
      {"empty", "", true, true, ""},
      {"From lines quoted, one more >", "From a\r\n>From b\r\n>>From c\r\n", true, true,
       ">From a\n>>From b\n>>>From c\n"},
      {"quoted with CR LF kept", "From a\r\n>From b\r\n", false, true, ">From a\r\n>>From b\r\n"},
      {"only From followed by a space", "From\r\nFromage\r\n From x\r\n>\r\n>>\r\n", true, true,
       "From\nFromage\n From x\n>\n>>\n"},
      {"From within a line", "a From b\r\n", true, true, "a From b\n"},
      {"unended From line", "x\r\nFrom ", true, true, "x\n>From "},
      {"unended line after CR", "From x\r", true, true, ">From x\r"},
      {"LF lines quoted", "From a\n\nFrom b\n", true, true, ">From a\n\n>From b\n"},
      {"shortest From lines, every one", "From \nFrom \nFrom \nFrom \nFrom ", false, true,
       ">From \n>From \n>From \n>From \n>From "},
      {"CR of its own in a quoted line", "From a\rb\r\n", true, true, ">From a\rb\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendStoredText(out, c.text, c.toLineFeeds, c.quoteFromLines);
    EXPECT_EQ(out, c.stored) << c.name;
  }
}

TEST(AppendStoredText, KeepsWhatTheBufferHeldAndReusesIt) {
  std::string out = "head\n";
  AppendStoredText(out, "From a\r\nbody\r\n", true, true);
  EXPECT_EQ(out, "head\n>From a\nbody\n");
  out.clear();
  AppendStoredText(out, "x\r\n", true, true);
  EXPECT_EQ(out, "x\n");
  // Makes a line of 100,005 bytes before its line end, far longer than the texts appended before
  // it.
  const std::string many(100000, 'y');
  AppendStoredText(out, "From " + many + "\r\n", true, true);
  EXPECT_EQ(out, "x\n>From " + many + "\n");
}

}  // namespace
