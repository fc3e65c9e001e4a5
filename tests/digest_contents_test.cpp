// A digest's table of contents: its entries as each producer writes them, whether an entry
// names a post, and the split it guides, with what it tells when posts and entries differ.
#include "digest/evidence/digest_contents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "digest/layouts/text_digest.h"
#include "digest/message_texts.h"
#include "tests/recording_output.h"
#include "tests/stated_count_fixtures.h"
#include "tests/text_fixtures.h"

namespace {

// Reduces the entries to their texts, so that a case can list plain strings and a failure prints
// them readably.
std::vector<std::string> EntryTexts(const std::string& frontMatter) {
  std::vector<std::string> texts;
  for (const ContentsEntry& entry : ContentsEntries(Crlf(frontMatter))) texts.push_back(entry.text);
  return texts;
}

// The cases fix how lines are grouped into entries. A wrapped or more deeply indented line goes on
// with the entry above and is joined to it by one space: "10. ten, wrapped" and "on (B)" become
// "ten, wrapped on (B)". Right-aligned numbers make "   9." and "  10." differ in indent, yet both
// open an entry. Without a heading above them, numbered lines give no entries at all.
TEST(ContentsEntries, EachProducersTableOfContents) {
  const struct {
    const char* name;
    std::string frontMatter;  // LF line ends, made CR LF
    std::vector<std::string> entries;
  } cases[] = {
      {"Mailman: numbers aligned right past 9, a Subject wrapped",
       "masthead\n\nToday's Topics:\n\n   9. nine (A)\n  10. ten, wrapped\n      on (B)\n\n",
       {"nine (A)", "ten, wrapped on (B)"}},
      {"Mailman 2.1 in German", "Meldungen des Tages:\n\n   1. eins (A)\n\n", {"eins (A)"}},
      {"Sympa's plain digest",
       "Table of contents:\n\n* 1 - one - Ann\n* 2 - two - Bob\n\n",
       {"one - Ann", "two - Bob"}},
      {"ezmlm-idx: each sender on a line of its own",
       "Topics (messages 101 through 102):\n\tone\n\t\tAnn\n\ttwo\n\t\tBob\n\nAdministrivia:\n",
       {"one Ann", "two Bob"}},
      {"mlmmj: every line marked, an empty one after each entry",
       "Topics (messages 1 through 2):\n- one\n-       1 - Ann\n- \n- two\n-       2 - Bob\n- \n",
       {"one 1 - Ann", "two 2 - Bob"}},
      {"Majordomo 2: the sender after \"by\"",
       "Messages in this Issue:\n  1. one\n       by Ann\n  2. two\n       by Bob\n\n",
       {"one by Ann", "two by Bob"}},
      {"Majordomo 1 and Ecartis: Subjects alone",
       "In This Issue:\n  one\n  two\n\n",
       {"one", "two"}},
      {"a table that lists nothing ends at the rule",
       "Today's Topics:\n\n" + std::string(60, '-'),
       {}},
      {"no heading: no table", "   1. one (A)\n   2. two (B)\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryTexts(c.frontMatter), c.entries);
  }
}

TEST(ReadableFrontMatter, AContentsPartInBase64IsRead) {
  // "Today's Topics:\n\n   1. one (A)\n" in base64, as Sympa sends its MIME digest's.
  const std::string front = Crlf(
      "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n"
      "VG9kYXkncyBUb3BpY3M6CgogICAxLiBvbmUgKEEpCg==\n--b\n");
  // The table cannot be read from the raw front matter: the part's transfer encoding has to be
  // undone first, which is the step ReadableFrontMatter adds.
  const std::vector<ContentsEntry> entries = ContentsEntries(ReadableFrontMatter(front));
  // Fatal, since the next line indexes the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "one (A)");
}

// Whole words count: the characters of "post 1" stand in "post 12 (A)", but do not name it. A list
// tag in front is left out, and a Subject that the table cut short needs to agree only up to the
// cut. Across charsets the ASCII words decide, so "UTF-8" agrees where "Shift_JIS" does not. A
// post without a Subject matches "(no subject)" and not an entry with a Subject of its own.
TEST(EntryNamesPost, TheSubjectStandsInTheEntry) {
  const struct {
    const char* name;
    std::string entry;
    std::string header;  // LF line ends, made CR LF
    bool names;
  } cases[] = {
      {"the Subject and the sender", "dashes and From lines (Poster 12)",
       "Subject: dashes and From lines\n", true},
      {"a Subject folded in the post", "long subject here (A)", "Subject: long\n subject here\n",
       true},
      {"the list's tag left out, as Mailman lists it", "hello (A)", "Subject: [elena] hello\n",
       true},
      {"an encoded Subject against its ASCII words in another charset", "UTF-8 \xe3\x81\xae (A)",
       "Subject: =?iso-2022-jp?b?VVRGLTggGyRCJE5FajlGGyhC?=\n", true},
      {"a Subject the table cut to its column",
       "a subject long enough that it had to [ Ann <a@example.org> ]",
       "Subject: a subject long enough that it had to be folded\n", true},
      {"another post's Subject", "one (A)", "Subject: two\n", false},
      {"a Subject that stands in the entry only inside a longer word", "post 12 (A)",
       "Subject: post 1\n", false},
      {"another post's ASCII words", "UTF-8 post (A)", "Subject: Shift_JIS post\n", false},
      {"no Subject: listed as Mailman lists it", "(no subject) (A)", "From: a\n", true},
      {"no Subject, but an entry of one", "one (A)", "From: a\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry comes from the table parser, fed with a table of one line, and is not built by
    // hand. Index 0 relies on that table giving an entry.
    const ContentsEntry entry =
        ContentsEntries(Crlf("Today's Topics:\n\n   1. " + c.entry + "\n"))[0];
    EXPECT_EQ(EntryNamesPost(entry, Crlf(c.header)), c.names);
  }
}

std::vector<std::optional<std::string>> Identities(const std::vector<std::string>& ids) {
  std::vector<std::optional<std::string>> identities;
  for (const std::string& id : ids) {
    // An empty string becomes std::nullopt, which keeps "no identity" apart from an identity that
    // two posts could share.
    identities.push_back(id.empty() ? std::nullopt : std::optional<std::string>(id));
  }
  return identities;
}

// The result is a half-open range of positions counted from 0. In 1 2 1 2 3 3 the copy begins at
// position 2, where the first post comes again, and ends before position 5, the digest's own post
// 3: {2, 5}. Directly after the first post, one repeat is not enough: 1 1 2 gives nothing, but 1 1
// 2 2 gives {1, 3}. Nor is a repeat that begins with a later post a copy, as in 1 2 2 3.
TEST(PastedCopyOfDigest, ACopyRepeatsTheDigestsPostsFromTheFirst) {
  const struct {
    const char* name;
    std::vector<std::string> ids;  // "" for a post without one
    std::optional<std::pair<std::size_t, std::size_t>> copy;
  } cases[] = {
      {"pasted into post 2", {"1", "2", "1", "2", "3", "3"}, {{2, 5}}},
      {"pasted into the last post", {"1", "2", "1", "2"}, {{2, 4}}},
      {"its later posts not seen (their separators rewritten)",
       {"1", "2", "1", "3", "4"},
       {{2, 3}}},
      {"pasted into the first post, the digest going on", {"1", "1", "2", "2"}, {{1, 3}}},
      {"fml's note before the posts", {"", "1", "2", "", "1", "2", "3", "3"}, {{4, 7}}},
      {"the first post twice", {"1", "1", "2"}, std::nullopt},
      {"a post twice", {"1", "2", "2", "3"}, std::nullopt},
      {"every post once", {"1", "2", "3"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PastedCopy> copy = PastedCopyOfDigest(Identities(c.ids));
    // Both sides must agree on whether there is a copy before the two are dereferenced below.
    ASSERT_EQ(copy.has_value(), c.copy.has_value());
    if (copy) {
      EXPECT_EQ(std::make_pair(copy->first, copy->end), *c.copy);
    }
  }
}

// A Mailman plain digest of `posts`, each "Message: N" with its Subject "post N", under
// `header`, listing `topics` topics.
std::string PlainDigest(const std::string& header, int topics, const std::vector<int>& posts,
                        bool withTrailer = true) {
  // The number of topics is given apart from the posts, so that a case can make the table and the
  // posts disagree.
  std::string text = header + "\n" + MailmanTopics(topics) + std::string(70, '-') + "\n\n";
  for (const int n : posts) {
    text += MailmanDigestPost(n, "hi\n") + "\n" + std::string(30, '-') + "\n\n";
  }
  // Without the trailer the text still ends in the last post's separator, so the end marker is the
  // one thing lost and the posts stay complete.
  if (withTrailer) text += "End of Test Digest, Vol 1, Issue 1\n*****\n";
  // Line ends are converted last, over the assembled text, because the headers handed in and the
  // strings here are written with LF.
  return Crlf(text);
}

// Carries two marks of a digest, the "-request" sender and the volume and issue in the Subject, so
// that the cases using it depend on the posts and the contents and not on recognition.
const std::string kListHeader =
    "From: test-request@example.com\nSubject: Test Digest, Vol 1, Issue 1\n";

RecordedOutcome Warning(const std::string& firstLine, const std::vector<std::string>& lines) {
  RecordedOutcome outcome{kResultTitle, firstLine, OutcomeIcon::kWarning};
  // Outcomes are compared whole, so the lines must be given in the order in which they are
  // reported.
  for (const std::string& line : lines) outcome.text += "\r\n" + line;
  return outcome;
}

std::string Formatted(const char* format, int a, int b = 0) {
  char text[256];
  // A format that takes one number leaves b unused, which the printf family allows. A result
  // longer than 255 characters would be cut to fit the buffer.
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

TEST(SplitDigestMessage, TheContentsGuideTheSplitAndTellWhatDiffers) {
  // The pasted post bears the number 3, just as the digest's own next post does, and stands behind
  // a rule of the same 70 hyphens as the one that ends the contents. Number and rule therefore
  // cannot tell the two apart. It has to stay in the body of post 2, which makes 3 stores and not
  // 4.
  const std::string pastedDigestPost =
      "Message: 2\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: user2@example.org\n"
      "Subject: post 2\n\nsee below\n\n" +
      std::string(70, '-') + "\n\n" +
      "Message: 3\nFrom: other@example.org\nSubject: another list's post\n\nx\n\n" +
      std::string(30, '-') + "\n\n";
  // Stores and outcomes are stated separately because a warning does not mean that posts were
  // dropped: posts {1, 1, 2} under 2 topics give 3 stores and a text that sets 3 against 2. In the
  // last case a table of contents is present, yet nothing is stored.
  const struct {
    const char* name;
    std::string message;
    std::size_t stores;
    std::vector<RecordedOutcome> outcomes;
  } cases[] = {
      {"forwarded by a person, its Subject rewritten: the contents say it is a digest",
       PlainDigest("From: Ann <ann@example.org>\nSubject: look at this\n", 2, {1, 2}),
       2,
       {CountOutcome(2)}},
      {"a post that pastes another digest's numbered post stays one post",
       Crlf(kListHeader + "\n" + MailmanTopics(3) + std::string(70, '-') + "\n\n" +
            MailmanDigestPost(1, "hi\n") + "\n" + std::string(30, '-') + "\n\n" + pastedDigestPost +
            MailmanDigestPost(3, "hi\n") + "\n" + std::string(30, '-') +
            "\n\nEnd of Test Digest\n*****\n"),
       3,
       {CountOutcome(3)}},
      {"its trailer lost: every post stored, the end told missing",
       PlainDigest(kListHeader, 2, {1, 2}, false),
       2,
       {Warning(Formatted(kSplitCountSentenceFormat, 2), {kEndMissingText})}},
      {"a post present twice: both stored, and told",
       PlainDigest(kListHeader, 2, {1, 1, 2}),
       3,
       {Warning(Formatted(kCountMismatchFormat, 3, 2), {Formatted(kPostTwiceFormat, 2, 1)})}},
      {"fml's masthead over a table of its posts is no digest without fml's header",
       Crlf("From: Ann <ann@example.org>\nSubject: club news\n\n(club) DIGEST\tSun, 3 Jan 2027 "
            "10:00:00 +0900\tVolume 2: Issue 4\n\n" +
            MailmanTopics(1) + std::string(70, '-') +
            "\n\nFrom: a@example.org\nDate: Sun, 3 Jan 2027 10:00:00 +0900\nSubject: post 1\n\n"
            "hi\n\n" +
            std::string(30, '-') + "\n\nEnd of (club) Digest V2 Issue #4\n*****\n"),
       0,
       {NotADigestOutcome()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is taken before the split, which reports into this record; a new one for each
    // case keeps the counts apart.
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(c.message);
    EXPECT_EQ(output.stores.size(), c.stores);
    EXPECT_EQ(output.outcomes, c.outcomes);
  }
}

}  // namespace
