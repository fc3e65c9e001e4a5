/*
 * Checks the copying of message text into a buffer under two switches: CR LF made LF, and mboxrd
 * quoting, which puts one more > before a line that starts with From and a space after any number
 * of > signs. Tables give exact input and output for AppendStoredText. AppendQuotedPieces gives
 * the same quoting as a list of pieces, which is joined and held against AppendStoredText, so the
 * two have to change together. The last test works out its expected text one byte at a time.
 */
#include "stand_in_host/stores/stored_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(AppendStoredText, ConvertsLineEndsAndQuotesFromLinesExactly) {
  const struct {
    const char* name;
    std::string text;
    // Only the CR directly before an LF goes: CR CR LF is stored as CR LF, so converting stored
    // text a second time could change it again.
    bool toLineFeeds;
    // From has to follow the leading > signs at once and be followed by a space: >>From c gains a
    // third >, while >>, Fromage and a From after a blank stay as they are.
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
  const std::string many(100000, 'y');
  AppendStoredText(out, "From " + many + "\r\n", true, true);
  EXPECT_EQ(out, "x\n>From " + many + "\n");
}

// The text as the pieces give it, with "|" between them.
std::string Pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  AppendQuotedPieces(text, pieces);
  std::string joined;
  // No bar goes before the first piece; an empty piece between two others would show as two bars
  // in a row.
  for (std::string_view piece : pieces) joined.append(joined.empty() ? "" : "|").append(piece);
  return joined;
}

TEST(AppendQuotedPieces, SplitsTheTextWhereAQuoteGoesIn) {
  const struct {
    const char* name;
    std::string text;
    std::string pieces;
  } cases[] = {
      {"empty", "", ""},
      {"nothing to quote", "a\r\nFromage\r\n From x\r\n", "a\r\nFromage\r\n From x\r\n"},
      {"From line first", "From a\r\nb\r\n", ">|From a\r\nb\r\n"},
      {"From line last, without a line end", "a\r\nFrom ", "a\r\n|>|From "},
      {"From lines one after another", "a\nFrom b\nFrom c\nd\n", "a\n|>|From b\n|>|From c\nd\n"},
      {"quoted ones quoted again", ">From a\r\n>>From b\r\n", ">|>From a\r\n|>|>>From b\r\n"},
      {"From within a line, and after a CR of its own", "x From a\rFrom b\r\n",
       "x From a\rFrom b\r\n"},
      {"> within a line", "a>From b\n", "a>From b\n"},
      {"two From in one line", "From From \n", ">|From From \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pieces(c.text), c.pieces) << c.name;
    // Stored as they are, the pieces are the text as mboxrd quotes it.
    std::string quoted;
    // Line ends are left alone because the pieces keep their CR LF.
    AppendStoredText(quoted, c.text, false, true);
    std::string joined = Pieces(c.text);
    // Taking out the bars gives back the bare pieces only because no case text holds a bar of its
    // own.
    std::erase(joined, '|');
    EXPECT_EQ(joined, quoted) << c.name;
  }
}

// A line end and a CR of its own at every place of a text longer than the blocks the copy
// looks at, at once and in pieces, quoted or not: each CR LF becomes LF, nothing else changes.
TEST(AppendStoredText, LineEndsAnywhereInTheCopiedBlocks) {
  const std::string filler(40, 'x');
  for (const std::string insert : {"\r\n", "\r", "\r\r\n", "\r\nFrom "}) {
    for (std::size_t at = 0; at <= filler.size(); ++at) {
      // The insert is followed by the rest of the filler or by one x at most, so line ends also
      // fall close to the end of the text: CR LF at 2 with end 3 gives xx, CR LF, x.
      for (std::size_t end : {filler.size(), at + 1}) {
        if (end < at) continue;
        const std::string text = filler.substr(0, at) + insert + filler.substr(at, end - at);
        std::string expected;
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
          // Looks at the LF in the input, which is kept even when the CR before it was dropped. No
          // text here begins with From, since it starts with an x or a CR.
          if (text.compare(i, 5, "From ") == 0 && i > 0 && text[i - 1] == '\n') expected += '>';
          expected += text[i];
        }
        std::string out = "kept";
        AppendStoredText(out, text, true, true);
        EXPECT_EQ(out, "kept" + expected) << "at " << at << ", " << end << ": " << text;
      }
    }
  }
}

}  // namespace
