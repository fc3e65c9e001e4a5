// Yahoo Groups' later digests (2014-2020): sent to the list service's addresses as its
// earlier ones, but each post after one line of underscores (two between topics) and
// numbered by topic ("1a.", "1b.", "2.1.", "3.").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/yahoo_groups_digest.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"
#include "tests/text_fixtures.h"

namespace {

using Texts = std::vector<std::string>;

// Ends in a bare LF like the other digest texts here. ExpectSplits turns a whole digest into CRLF
// at once, so a piece that already held CRLF would not fit in.
const std::string kRule = Underscores() + "\n";

// A digest's header, as Yahoo Groups sent it to the second list service domain.
std::string YahooHeader() {
  // The empty line at the end closes the header, so a case's body must start with the digest's own
  // text.
  return "From: palm-jp@" + kListServiceDomainB + "\nTo: palm-jp@" + kListServiceDomainB +
         "\nSubject: [palm-jp] Digest Number 4321\n\n";
}

// Its front matter: the count it states and the topics.
std::string FrontMatter(int stated) {
  // The topics listed are the same three whatever `stated` is, so FrontMatter(4) makes a digest
  // whose count disagrees with its posts. The topic lines begin with numbers just as posts do, but
  // a From line follows them instead of Posted by.
  return "There are " + std::to_string(stated) +
         " messages in this issue.\n\nTopics in this digest:\n\n"
         "1a. Re: Graffiti practice\n    From: Yamada Taro\n"
         "1b. Re: Graffiti practice\n    From: anne_o\n"
         "2. Sync conduit for Linux\n    From: Bob\n\n"
         "Messages\n";
}

// One post: its number line, its Posted by and Date lines, an empty line and its body.
std::string Post(const std::string& number, const std::string& subject, const std::string& postedBy,
                 const std::string& body) {
  // The date is fixed because Stored() expects its converted form: 10:08 pm ((PST)) becomes
  // 22:08:00 -0800. Change both together. `body` must end in a newline, or the rule put after the
  // post would not start its own line.
  return number + " " + subject + "\n    Posted by: " + postedBy +
         "\n    Date: Sun Jan 4, 2015 10:08 pm ((PST))\n\n" + body;
}

// No expected store contains any of this text: it has to be dropped after the last post, whether
// one rule or two stand before it.
const std::string kTrailer = "\n" + std::string(72, '-') + "\nYahoo Groups Links\n";

// The "Messages in this topic" line counts as part of the body and is expected again in kStored1a.
const std::string kPost1a =
    Post("1a.", "Re: Graffiti practice", "\"Yamada Taro\" yamada@example.jp yamadataro",
         "Practise the letters one at a time.\n\n    Messages in this topic (2)\n");
// The body ends in an empty line, which is stored too. One case below cuts that last newline off
// to put more text into the same post.
const std::string kPost1b =
    Post("1b.", "Re: Graffiti practice", "\"anne_o\" anne@example.org anne_o", "Thanks!\n\n");
const std::string kPost2 =
    Post("2.", "Sync conduit for Linux", "bob@example.net bob_b", "Does one exist?\n");

// The posts as they are stored, with the list tag.
std::string Stored(const std::string& from, const std::string& subject, const std::string& body) {
  // The result is already CRLF, so it can be compared with a store as it is. The tag is added here
  // because the number line that Post() writes has none.
  return Crlf("From: " + from + "\nDate: Sun, 4 Jan 2015 22:08:00 -0800\nSubject: [palm-jp] " +
              subject + "\n\n" + body);
}

// Of the three parts after Posted by, the quoted name and the address make the mailbox and the
// nickname is dropped.
const std::string kStored1a =
    Stored("\"Yamada Taro\" <yamada@example.jp>", "Re: Graffiti practice",
           "Practise the letters one at a time.\n\n    Messages in this topic (2)\n");
const std::string kStored1b =
    Stored("\"anne_o\" <anne@example.org>", "Re: Graffiti practice", "Thanks!\n\n");
// With no quoted name before it, the address is stored bare, without angle brackets.
const std::string kStored2 =
    Stored("bob@example.net", "Sync conduit for Linux", "Does one exist?\n");

struct DigestCase {
  const char* name;
  std::string body;  // after YahooHeader(), LF line ends
  // The expected messages in digest order, already CRLF.
  Texts stores;
  RecordedOutcome outcome;
};

// Whole vectors are compared, so an extra store or a second outcome fails as well. The recording
// must therefore be installed anew for each case, before SplitCopy runs.
void ExpectSplits(const std::vector<DigestCase>& cases) {
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(Crlf(YahooHeader() + c.body));
    EXPECT_EQ(output.stores, c.stores);
    EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{c.outcome});
  }
}

TEST(YahooGroupsDigest, SplitsIntoItsPostsCheckedAgainstItsCount) {
  // "2." is the very number due after topic 1, and it follows a rule, so only the missing Posted
  // by line keeps these lines inside post 1b.
  const std::string pastedNumbers = "My steps:\n" + kRule + "2. Open the cradle\n3. Press sync\n";
  // In the lost post case the three posts found are still stored, and the outcome carries found
  // and stated counts, 3 and 4. In the last case "3." follows "1.", so the rule and the whole post
  // after it stay in the first body, while the closing rule is left out.
  ExpectSplits({
      {"posts of two topics, one rule between posts and two between topics",
       FrontMatter(3) + kRule + kPost1a + kRule + kPost1b + kRule + kRule + kPost2 + kRule + kRule +
           kTrailer,
       {kStored1a, kStored1b, kStored2},
       CountOutcome(3)},
      {"posts numbered 1.1 and 1.2, and no rule after the last",
       "There are 2 messages in this issue.\n\n" + kRule +
           Post("1.1.", "one", "bob@example.net", "b1\n") + kRule +
           Post("1.2.", "two", "bob@example.net", "b2\n"),
       {Stored("bob@example.net", "one", "b1\n"), Stored("bob@example.net", "two", "b2\n")},
       CountOutcome(2)},
      {"a post lost on the way: the count it states warns",
       FrontMatter(4) + kRule + kPost1a + kRule + kPost1b + kRule + kRule + kPost2 + kRule +
           kTrailer,
       {kStored1a, kStored1b, kStored2},
       CountMismatchOutcome(3, 4)},
      {"numbered lines after a rule in a post, with no Posted by line, stay in it",
       FrontMatter(3) + kRule + kPost1a + kRule + kPost1b.substr(0, kPost1b.size() - 1) +
           pastedNumbers + "\n" + kRule + kRule + kPost2 + kRule + kTrailer,
       {kStored1a,
        Stored("\"anne_o\" <anne@example.org>", "Re: Graffiti practice",
               "Thanks!\n" + pastedNumbers + "\n"),
        kStored2},
       CountOutcome(3)},
      {"a post out of its number's turn stays in the one before",
       "There is 1 message in this issue.\n\n" + kRule +
           Post("1.", "one", "bob@example.net", "b1\n") + kRule +
           Post("3.", "three", "bob@example.net", "b3\n") + kRule,
       {Stored("bob@example.net", "one",
               "b1\n" + kRule + Post("3.", "three", "bob@example.net", "b3\n"))},
       CountOutcome(1)},
  });
}

// Calls WriteYahooGroupsPost directly, without a digest around the post. The two times at twelve
// check the 12-hour clock: 12:15 am becomes 00:15, while 12:01 pm stays 12:01. A date that cannot
// be converted is expected unchanged, not dropped.
TEST(YahooGroupsDigest, SenderAndDateAsTheDigestGivesThem) {
  const struct {
    const char* name;
    std::string postedBy;
    std::string date;
    // Only the From and Date lines; the Subject line and body are the same for all cases and are
    // added in the comparison.
    std::string storedHeader;
  } cases[] = {
      {"a name, an address and a nickname", "\"Anne O\" anne@example.org anne_o",
       "Mon Jan 5, 2015 12:15 am ((PST))",
       "From: \"Anne O\" <anne@example.org>\nDate: Mon, 5 Jan 2015 00:15:00 -0800\n"},
      {"summer time, noon", "anne@example.org", "Tue Jul 7, 2015 12:01 pm ((PDT))",
       "From: anne@example.org\nDate: Tue, 7 Jul 2015 12:01:00 -0700\n"},
      {"a nickname alone, and a zone not known: as they stand", "anne_o",
       "Tue Jul 7, 2015 12:01 pm ((CET))",
       "From: anne_o\nDate: Tue Jul 7, 2015 12:01 pm ((CET))\n"},
      {"a month no calendar has: as it stands", "anne@example.org",
       "Sun Foo 4, 2015 10:08 pm ((PST))",
       "From: anne@example.org\nDate: Sun Foo 4, 2015 10:08 pm ((PST))\n"},
      {"a mailbox already", "Anne <anne@example.org>", "yesterday",
       "From: Anne <anne@example.org>\nDate: yesterday\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The post starts at its number line, with no rule before it, and is already CRLF.
    const std::string post =
        Crlf("1. s\n    Posted by: " + c.postedBy + "\n    Date: " + c.date + "\n\nbody\n");
    MessageWriter work(16);
    // The tag brings its own trailing space, which gives "[t] s" from the subject "s".
    WriteYahooGroupsPost(post, "[t] ", work);
    EXPECT_EQ(work.Finish(), Crlf(c.storedHeader + "Subject: [t] s\n\nbody\n"));
  }
}

TEST(YahooGroupsDigest, TheEarlierLayoutKeepsItsDigests) {
  // The earlier layout's separator is two rules: a digest of its posts is split as it always
  // was, even where a post quotes the later layout.
  const std::string quoting = "Yahoo now writes:\n" + kRule + kPost2;
  RecordingOutput& output = InstallRecordingOutput();
  // ExpectSplits cannot serve here, since it puts YahooHeader() in front. Only the quoted text is
  // converted to CRLF; the fixtures' parts are joined as they come.
  SplitCopy(ListDigestHeader() + ListPost(1, "one", Crlf(quoting)) + ListSeparator());
  // A single store holds the quotation whole, although its rule, number line and Posted by line
  // would form a post in the later layout.
  EXPECT_EQ(output.stores, Texts{ListPostSplit(1, "one", Crlf(quoting))});
  EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{CountOutcome(1)});
}

// Nothing may be stored, and the outcome is the same whether or not a count is stated:
// FrontMatter(3) with no posts gives no posts found, not a mismatch of 0 and 3. In the last case
// the numbers run in order after rules, so again the missing Posted by line decides.
TEST(YahooGroupsDigest, NoPostFoundIsNoSuccess) {
  ExpectSplits({
      {"a post of the list itself, sent to its address",
       "Hello all,\n\nsee you.\n",
       {},
       NoPostsFoundOutcome()},
      {"the topics alone, the posts cut off", FrontMatter(3), {}, NoPostsFoundOutcome()},
      {"numbered lines after rules, with no Posted by line",
       "Minutes\n" + kRule + "1. Budget\n" + kRule + "2. Dates\n",
       {},
       NoPostsFoundOutcome()},
  });
}

}  // namespace
