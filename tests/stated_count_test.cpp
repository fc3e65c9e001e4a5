/*
 * Checks what is read from a digest's header and front matter without splitting it: how many posts
 * it states, and whether it is one mail of several. The tables for the number run through
 * ExpectStated, which converts the front matter to CR LF; headers come converted already. An
 * expected std::nullopt means that no number is stated. Where a row offers two sources their
 * numbers differ, so the result tells which was taken: fml's Subject first, then a count or range
 * in words, then the numbered topics.
 */
#include "digest/evidence/stated_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/stated_count_fixtures.h"
#include "tests/text_fixtures.h"

namespace {

// States no number itself, so in rows that use it the result comes from the front matter.
const std::string kHeader = Crlf("From: test-request@example.com\nSubject: Test Digest\n");

// Puts the Subject between two other fields, so it has to be found within the header and to end
// with its own line.
std::string SubjectHeader(const std::string& subject) {
  return Crlf("From: fml@example.jp\nSubject: " + subject + "\nX-ML-Name: elena\n");
}

// Topics numbered first..last as Mailman 2.1 writes them: the numbers right-aligned in two
// columns behind four spaces, a Subject's wrapped rest behind four spaces.
std::string Mailman21Topics(int first, int last) {
  std::string list = "Today's Topics:\n\n";
  for (int n = first; n <= last; ++n) {
    // 9 gets five spaces and 10 gets four, which keeps the dots aligned; 100 also gets four, so
    // its dot moves one column to the right.
    list += std::string(n < 10 ? 5 : 4, ' ') + std::to_string(n) + ". post " + std::to_string(n) +
            " (user" + std::to_string(n) + ")\n";
  }
  return list + "\n";
}

struct StatedCase {
  const char* name;
  std::string header;
  std::string frontMatter;
  std::optional<int> expected;
};

void ExpectStated(const StatedCase& c) {
  EXPECT_EQ(StatedPostCount(c.header, Crlf(c.frontMatter)), c.expected) << c.name;
}

// Ranges include both ends: 4 through 6 is 6 - 4 + 1 = 3, and 7 through 7 is 1. A statement in
// words outranks a list wherever it stands: 5 is expected over a list of 4, and so is the 6 of a
// range that follows such a list.
TEST(StatedPostCount, ReadsTheCountsAndRangesListManagersWrite) {
  const StatedCase cases[] = {
      {"Mailman MIME: the table of contents' description", kHeader,
       "--b\nContent-Type: text/plain\nContent-Description: Today's Topics (14 messages)\n\n", 14},
      {"the count on a line of its own", kHeader, "Today's Topics (3 messages)\n", 3},
      {"Japanese in ISO-2022-JP", kHeader,
       "Content-Description: \x1b$BK\\F|$NOCBj\x1b(B (5 \x1b$BDL\x1b(B)\n", 5},
      {"Japanese in EUC-JP", kHeader, "\xcb\xdc\xc6\xfc\xa4\xce\xcf\xc3\xc2\xea (7 \xc4\xcc)\n", 7},
      {"Japanese in Shift_JIS", kHeader, "\x96\x7b\x93\xfa\x82\xcc\x98\x62\x91\xe8 (8 \x92\xca)\n",
       8},
      {"Japanese in UTF-8", kHeader,
       "\xe6\x9c\xac\xe6\x97\xa5\xe3\x81\xae\xe8\xa9\xb1\xe9\xa1\x8c (9 \xe9\x80\x9a)\n", 9},
      {"mlmmj: a range with a colon", kHeader,
       "Topics (messages 4 through 6):\n- first thread\n- second\n", 3},
      {"ezmlm-idx: a range", kHeader, "Topics (messages 120 through 121)\n\tone\n\ttwo\n", 2},
      {"a range of one", kHeader, "Topics (messages 7 through 7)\n", 1},
      {"the count said in words comes before the list", kHeader,
       "Content-Description: Today's Topics (5 messages)\n\n" + MailmanTopics(4), 5},
      {"a count said in words after a list still comes before it", kHeader,
       MailmanTopics(4) + "Topics (messages 1 through 6)\n", 6},
      {"trailing blanks after the count", kHeader, "Today's Topics (2 messages) \t\n", 2},
  };
  for (const StatedCase& c : cases) ExpectStated(c);
}

// A list is counted by its entries, and wrapped lines must not add to them. In the row that goes
// on with a number, the continuation "2. things" even carries the number due next; it stands
// behind four spaces where the entries have five, so the number alone cannot decide.
TEST(StatedPostCount, CountsTheNumberedTopicsOfATableOfContents) {
  std::string sympaWrapped = "Table of contents:\n\n";
  // Numbers 11 to 13 give 3, not 13: a list may start above 1. The indented address lines belong
  // to the entry above them.
  for (int n = 11; n <= 13; ++n) {
    sympaWrapped += "* " + std::to_string(n) + " - a subject long enough to be wrapped -\n" +
                    "  Someone <someone@example.org>\n";
  }
  const StatedCase cases[] = {
      {"Mailman 3", kHeader, MailmanTopics(4), 4},
      {"Mailman 3, ten and more", kHeader, MailmanTopics(12), 12},
      {"Mailman 3: a wrapped Subject and the author on a line of their own", kHeader,
       "Today's Topics:\n\n   1. a subject long enough that it had to be folded\n"
       "      and a third\n      (Poster 11)\n   2. two (B)\n\n\n",
       2},
      {"Mailman 2.1, past ninety-nine", kHeader, Mailman21Topics(1, 105), 105},
      {"Mailman 2.1: a wrapped Subject that goes on with a number", kHeader,
       "Today's Topics:\n\n     1. a subject that lists\n    2. things (A)\n     2. b (B)\n\n", 2},
      {"Japanese Mailman 2.1, ISO-2022-JP", kHeader,
       "\x1b$BK\\F|$NOCBj\x1b(B:\n\n   1. \x1b$B$O$$\x1b(B (A)\n   2. b (B)\n   3. c (C)\n\n", 3},
      {"Japanese Mailman 2.1, EUC-JP", kHeader,
       "\xcb\xdc\xc6\xfc\xa4\xce\xcf\xc3\xc2\xea:\n\n   1. a (A)\n\n", 1},
      {"Japanese Mailman 3, UTF-8", kHeader,
       "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xae\xe3\x83\x88\xe3\x83\x94\xe3\x83\x83\xe3\x82\xaf:"
       "\n\n   1. a (A)\n   2. b (B)\n\n",
       2},
      {"Japanese Mailman 3, ISO-2022-JP", kHeader,
       "\x1b$B:#F|$N%H%T%C%/\x1b(B:\n\n   1. a (A)\n   2. b (B)\n\n", 2},
      {"Sympa plain: starred, numbered from the group's first, wrapped", kHeader, sympaWrapped, 3},
      {"Sympa plain: the list runs into the rule", kHeader,
       "Table of contents:\n\n* 1 - one - A\n* 2 - two - B\n" + std::string(70, '-') + "\n", 2},
      {"Sympa MIME: numbers at the margin, wrapped behind four spaces", kHeader,
       "Table of contents:\n\n1. one - A\n2. a long one\n    - B\n3. three - C\n\n", 3},
      {"Sympa in Japanese, UTF-8", kHeader, "\xe7\x9b\xae\xe6\xac\xa1:\n\n* 1 - a - A\n\n", 1},
  };
  for (const StatedCase& c : cases) ExpectStated(c);
}

// An inexact statement gives no number instead of a near one: topics 1, 2 and 4 are not counted as
// 3. A heading within a line or in other letter case does not count, nor does a count with more
// words behind it. The ten-digit count is refused although 1234567890 would fit a 32-bit int.
TEST(StatedPostCount, StatesNoneWhereItCannotBeReadExactly) {
  const StatedCase cases[] = {
      {"nothing stated", kHeader, "Send Test mailing list submissions to\n\ttest@example.com\n",
       std::nullopt},
      {"a heading over no list (nmh)", kHeader, "Today's Topics:\n\n" + std::string(60, '-') + "\n",
       std::nullopt},
      {"a heading over text that is no topic", kHeader, "Today's Topics:\n\nsee below\n",
       std::nullopt},
      {"a number left out", kHeader, "Today's Topics:\n\n   1. a\n   2. b\n   4. d\n\n",
       std::nullopt},
      {"numbers out of order", kHeader, "Today's Topics:\n\n   2. b\n   1. a\n\n", std::nullopt},
      {"a range mentioned within a line", kHeader,
       "See Topics (messages 1 through 3) in the archive\n", std::nullopt},
      {"a count with more after it", kHeader, "Today's Topics (14 messages) and more\n",
       std::nullopt},
      {"a count in another field", kHeader, "Subject: Today's Topics (14 messages)\n",
       std::nullopt},
      {"a range that runs backwards", kHeader, "Topics (messages 6 through 4)\n", std::nullopt},
      {"a count of ten digits", kHeader, "Today's Topics (1234567890 messages)\n", std::nullopt},
      {"a count without a number", kHeader, "Today's Topics ( messages)\n", std::nullopt},
      {"another spelling", kHeader, "today's topics:\n\n   1. a\n\n", std::nullopt},
      {"a heading within a line", kHeader, "Re: Today's Topics:\n\n   1. a\n\n", std::nullopt},
      {"nothing at all", kHeader, "", std::nullopt},
  };
  for (const StatedCase& c : cases) ExpectStated(c);
}

// Articles 1-6 state 6 - 1 + 1 = 6, but with (1/3) the range covers several mails and says nothing
// about this one.
TEST(StatedPostCount, ReadsTheArticlesOfFmlsSubject) {
  // Beside a Subject of three articles, two topics show that the Subject wins with 3; beside the
  // backwards 6-1 they show the fallback to the front matter with 2.
  const std::string topicsOfTwo = MailmanTopics(2);
  const StatedCase cases[] = {
      {"a whole digest", SubjectHeader("Digest Articles 1-6 (1/1) (elena ML)"), "", 6},
      {"the Subject comes before the front matter",
       SubjectHeader("Digest Articles 101-103 (1/1) (elena ML)"), topicsOfTwo, 3},
      {"without the list's name", SubjectHeader("Digest Articles 5-6 (1/1)"), "", 2},
      {"one mail of several states nothing of its own posts",
       SubjectHeader("Digest Articles 1-6 (1/3) (elena ML)"), "", std::nullopt},
      {"a reply to a digest", SubjectHeader("Re: Digest Articles 1-6 (1/1) (elena ML)"), "",
       std::nullopt},
      {"the part's number ends in more", SubjectHeader("Digest Articles 1-6 (1/1)x"), "",
       std::nullopt},
      {"articles that run backwards, then the front matter",
       SubjectHeader("Digest Articles 6-1 (1/1) (elena ML)"), topicsOfTwo, 2},
      {"the Subject in another field", Crlf("X-Subject: Digest Articles 1-6 (1/1)\n"), "",
       std::nullopt},
  };
  for (const StatedCase& c : cases) ExpectStated(c);
}

// True needs more than one part and a part number within them: 1/3 and 3/3 pass, while 1/1, 0/3
// and 4/3 do not. A (1/3) alone is not enough, as the row without "Digest Articles" shows.
TEST(IsOnePartOfSeveral, TellsOneMailOfADigestSentInSeveral) {
  const struct {
    const char* name;
    std::string header;
    bool expected;
  } cases[] = {
      {"the first of three", SubjectHeader("Digest Articles 1-60 (1/3) (elena ML)"), true},
      {"the last of three", SubjectHeader("Digest Articles 1-60 (3/3) (elena ML)"), true},
      {"a whole digest", SubjectHeader("Digest Articles 1-6 (1/1) (elena ML)"), false},
      {"a part beyond the parts", SubjectHeader("Digest Articles 1-6 (4/3) (elena ML)"), false},
      {"a part numbered 0", SubjectHeader("Digest Articles 1-6 (0/3) (elena ML)"), false},
      {"another list manager's Subject", SubjectHeader("L Digest Mon, 21 Dec 2026 (1/3)"), false},
      {"no Subject", Crlf("From: fml@example.jp\n"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOnePartOfSeveral(c.header), c.expected) << c.name;
  }
}

}  // namespace
