/*
 * Runs whole messages through the split and compares the boxes and stored messages it leaves in a
 * RecordingOutput with the expected ones. Tests that call SplitCopy hand over just the message, so
 * the recorder has to be installed first. Tests that need their own buffer, size or settings call
 * SplitDigestMessage directly and pass the recorder themselves. The two large tables share
 * SplitCase and ExpectSplit.
 */
#include "digest/split_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/message_texts.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"
#include "tests/stated_count_fixtures.h"
#include "tests/text_fixtures.h"

namespace {

// A message split on its own: the outcomes shown and how many messages were stored.
struct SplitCase {
  const char* name;
  std::string message;
  std::vector<RecordedOutcome> outcomes;
  std::size_t stores;
};

// Installs a recorder for each case because the checks compare complete contents: an outcome or
// store left over from the row before would make the next row fail.
void ExpectSplit(const SplitCase& c) {
  SCOPED_TRACE(c.name);
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(c.message);
  EXPECT_EQ(output.outcomes, c.outcomes);
  EXPECT_EQ(output.stores.size(), c.stores);
}

TEST(SplitDigestMessage, OutcomeOfEachKindOfMessage) {
  const SplitCase cases[] = {
      {"no empty line: silent",
       "From: x\r\nTo: abc@" + kListServiceDomainA + "\r\nSubject: [abc] d\r\n",
       {},
       0},
      {"not a digest",
       "From: x\r\nTo: me@home.jp\r\n\r\n" + ListPost(1, "s", "b") + ListSeparator(),
       {NotADigestOutcome()},
       0},
      {"list-service header and empty line only: no posts, no success",
       ListDigestHeader(),
       {NoPostsFoundOutcome()},
       0},
      {"mailing-list digest without posts: no posts, no success",
       MailDigestHeader() + "no posts\r\n",
       {NoPostsFoundOutcome()},
       0},
      {"two posts",
       ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d"),
       {CountOutcome(2)},
       2},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

// The expected text is spelled in bytes, so the check does not depend on the encoding of this
// source. Second bytes that are ASCII letters are escaped too: a plain b after \x83 would be read
// as a further digit of that escape.
TEST(SplitDigestMessage, CountTextIsShiftJis) {
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  // ASSERT ends the test if the number is wrong; on an empty vector the outcomes[0] below would
  // read out of range.
  ASSERT_EQ(output.outcomes.size(), 1u);
  // 3 個のメッセージにばらしました
  EXPECT_EQ(output.outcomes[0].text,
            "3 \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7"
            "\x82\xb5\x82\xdc\x82\xb5\x82\xbd");
  EXPECT_EQ(output.outcomes[0].title, "result");
  EXPECT_EQ(output.outcomes[0].icon, OutcomeIcon::kInformation);
}

// A refused store neither ends the split nor lowers the number shown: one of three posts is
// refused, yet three stores are recorded and the box says 3.
TEST(SplitDigestMessage, RefusedStoreCountsAndTheSplitGoesOn) {
  RecordingOutput& output = InstallRecordingOutput();
  output.refusedStores = {2};
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  EXPECT_EQ(output.stores.size(), 3u);
  EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{CountOutcome(3)})
      << "the count includes the refused message";
}

// The digest stays the same and the settings alone decide how it is read. The first member holds
// domains with their @, the second whole list addresses. Named by its domain, the list is read in
// the list-service layout and its one ListPost is found; named as a mailing list, the same text
// yields no posts.
TEST(SplitDigestMessage, DetectsWithTheSettingsItIsGiven) {
  const std::string digest = "From: x\r\nTo: l@lists.example\r\nSubject: [l] d\r\n\r\n" +
                             ListPost(1, "a", "b") + ListSeparator();
  const struct {
    const char* name;
    DetectionSettings settings;
    std::vector<RecordedOutcome> outcomes;
  } cases[] = {
      {"the build's settings do not know the list", BuildSettings(), {NotADigestOutcome()}},
      {"settings that name its domain", {{"@lists.example"}, {}}, {CountOutcome(1)}},
      {"settings that name it as a mailing list", {{}, {"l@lists.example"}}, {NoPostsFoundOutcome()}},
      {"no settings at all", {}, {NotADigestOutcome()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    // The split writes into the buffer it is given, so each row works on a fresh copy. The size
    // passed must take in the NUL that std::string keeps behind its characters, hence the + 1.
    std::string copy = digest;
    SplitDigestMessage(copy.data(), copy.size() + 1, c.settings, output);
    EXPECT_EQ(output.outcomes, c.outcomes);
  }
}

// The split puts a NUL into the caller's buffer, so the text read through c_str() ends there,
// while copy keeps its old length. What remains is the header less its last two characters, the CR
// LF of the empty line.
TEST(SplitDigestMessage, CutsTheHeaderOffInTheCopy) {
  RecordingOutput& output = InstallRecordingOutput();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  SplitDigestMessage(copy.data(), copy.size() + 1, BuildSettings(), output);
  EXPECT_EQ(std::string(copy.c_str()), ListDigestHeader().substr(0, ListDigestHeader().size() - 2));
}

// The text is a digest that splits when its size is right, so the refusal comes from the size
// alone. It is silent: neither a box nor a store.
TEST(SplitDigestMessage, SizeThatDoesNotEndAtTheNulIsRefused) {
  RecordingOutput& output = InstallRecordingOutput();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  // One short: its last byte is no NUL.
  SplitDigestMessage(copy.data(), copy.size(), BuildSettings(), output);
  EXPECT_TRUE(output.outcomes.empty());
  EXPECT_TRUE(output.stores.empty());
}

// A stated number that equals the posts found, or none stated, gives a plain count; a different
// one gives a warning with the found number first. MailmanTopics(3) with 2 posts expects (2, 3),
// and both posts are still stored. In the MIME row of 3 messages the list itself has 2 topics, so
// the 3 comes from the description. Articles 7-9 state 9 - 7 + 1 = 3. One mail of several stores
// nothing, except in the list-service layout, where neither that Subject nor a topics count
// matters.
TEST(SplitDigestMessage, CountThatIsNotTheDigestsOwnIsAWarningAfterTheStores) {
  // Goes in as the body of a post behind empty front matter. Were it read as a statement, the row
  // would warn of 1 against 3.
  const std::string rangeInAPost = "Topics (messages 1 through 3)\nis what I meant.\n";
  const std::string fmlHeader =
      "From: elena-admin@example.jp\nTo: elena@example.jp\nX-ML-Name: elena\nSubject: ";
  const SplitCase cases[] = {
      {"plain digest whose topics are its posts",
       MailmanPlainDigest(MailmanTopics(3), 3),
       {CountOutcome(3)},
       3},
      {"plain digest that lists a topic more than it holds: the box names it",
       MailmanPlainDigest(MailmanTopics(3), 2),
       {CountMismatchOutcome(2, 3, {EntryMissingLine(3, "post 3 (user3)")})},
       2},
      {"plain digest that holds a post more than it lists: the box names it",
       MailmanPlainDigest(MailmanTopics(2), 3),
       {CountMismatchOutcome(3, 2, {PostUnlistedLine(3)})},
       3},
      {"plain digest that states nothing", MailmanPlainDigest("", 2), {CountOutcome(2)}, 2},
      {"a post that mentions a range is no statement of the digest",
       MailmanPlainDigest("", 1, "Test Digest, Vol 1, Issue 1", rangeInAPost),
       {CountOutcome(1)},
       1},
      {"base64 plain digest: its topics are read from the decoded text",
       Crlf("From: test-request@example.com\nSubject: Test Digest, Vol 1, Issue 1\n"
            "Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: base64\n\n"
            "VG9kYXkncyBUb3BpY3M6CgogICAxLiBwb3N0IDEgKHVzZXIxKQogICAyLiBwb3N0IDIgKHVzZXIy\n"
            "KQoKCi0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0t\n"
            "LS0tLS0tLS0tLS0tLS0tLS0KCk1lc3NhZ2U6IDEKRGF0ZTogTW9uLCAxIEphbiAyMDI0IDEwOjAw\n"
            "OjAwICswMDAwCkZyb206IHVzZXIxQGV4YW1wbGUub3JnClN1YmplY3Q6IHBvc3QgMQoKaGkKCi0t\n"
            "LS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLS0tLQoKRW5kIG9mIFRlc3QgRGlnZXN0LCBWb2wgMSwg\n"
            "SXNzdWUgMQoqKioqKioqKioqKioqKioqKioqKioqKioqKioqKioqKioqCg==\n"),
       {CountMismatchOutcome(1, 2, {EntryMissingLine(2, "post 2 (user2)")})},
       1},
      {"Japanese topics in ISO-2022-JP, as Japanese Mailman lists send them",
       MailmanPlainDigest("\x1b$BK\\F|$NOCBj\x1b(B:\n\n   1. \x1b$B$O$$\x1b(B (A)\n   2. b (B)\n\n",
                          1),
       {CountMismatchOutcome(1, 2)},
       1},
      {"MIME digest whose description is its posts",
       MailmanMimeDigest("Today's Topics (2 messages)", 2),
       {CountOutcome(2)},
       2},
      {"MIME digest that describes more than it holds",
       MailmanMimeDigest("Today's Topics (3 messages)", 2),
       {CountMismatchOutcome(2, 3)},
       2},
      {"fml Subject of the articles it holds",
       MailmanPlainDigest("", 2, "Digest Articles 7-8 (1/1) (elena ML)"),
       {CountOutcome(2)},
       2},
      {"fml Subject of more articles than it holds",
       MailmanPlainDigest("", 2, "Digest Articles 7-9 (1/1) (elena ML)"),
       {CountMismatchOutcome(2, 3)},
       2},
      {"one mail of a digest sent in several is not split",
       MailmanPlainDigest("", 2, "Digest Articles 1-60 (1/3) (elena ML)"),
       {DigestPartOutcome()},
       0},
      {"one mail of several that is no digest on its own",
       Crlf(fmlHeader + "Digest Articles 1-60 (2/3) (elena ML)\n\nM86XB0VL+MC0Z=&%@\n"),
       {DigestPartOutcome()},
       0},
      {"a digest by its Subject that names no part, its body unreadable: damaged",
       Crlf(fmlHeader + "Digest Articles 1-60 (1/1) (elena ML)\n\nM86XB0VL+MC0Z=&%@\n"),
       {DamagedDigestOutcome()},
       0},
      {"list-service digest: its layout states no count",
       ListDigestHeader() + Crlf("Today's Topics (5 messages)\n") + ListPost(1, "a", "b") +
           ListPost(2, "c", "d"),
       {CountOutcome(2)},
       2},
      {"list-service digest with a Subject of parts splits as before",
       "From: abc-owner@" + kListServiceDomainA + "\r\nTo: abc@" + kListServiceDomainA +
           "\r\nSubject: Digest Articles 1-6 (1/3)\r\n\r\n" + ListPost(1, "a", "b"),
       {CountOutcome(1)},
       1},
      {"mailing-list digest: its layout states no count",
       MailDigestHeader() + Crlf("Topics (messages 1 through 5)\n") + MailPost(1, "one\r\n") +
           MailSeparator() + MailPost(2, "two\r\n"),
       {CountOutcome(2)},
       2},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

// Two posts against three topics: the text opens with the 2 found, then gives the 3 stated, and
// names the missing entry on a second line behind CR LF.
TEST(SplitDigestMessage, CountWarningSaysBothNumbersInShiftJis) {
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(MailmanPlainDigest(MailmanTopics(3), 2));
  ASSERT_EQ(output.outcomes.size(), 1u);
  // 2 個のメッセージにばらしました。ダイジェストには 3 通とあります
  // 目次の 3 番のメッセージが見つかりません: post 3 (user3)
  EXPECT_EQ(
      output.outcomes[0].text,
      "2 \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7"
      "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58"
      "\x83\x67\x82\xc9\x82\xcd 3 \x92\xca\x82\xc6\x82\xa0\x82\xe8\x82\xdc\x82\xb7\r\n"
      "\x96\xda\x8e\x9f\x82\xcc 3 \x94\xd4\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57"
      "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1: post 3 (user3)");
  EXPECT_EQ(output.outcomes[0].title, "result");
  EXPECT_EQ(output.outcomes[0].icon, OutcomeIcon::kWarning);
}

}  // namespace
