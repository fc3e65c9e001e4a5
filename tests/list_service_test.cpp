/*
 * Checks how a list-service digest is cut into messages, mostly through tables of cases. A case
 * gives the text after a standard digest header and the messages expected from it; ExpectSplit
 * installs a recording output, splits the text and compares what was stored and reported. The
 * recorder has to be in place before the split, because the results are read from it. The last
 * test calls FindListServiceMessage directly to pin down the pointers it hands back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/list_service_digest.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

using Messages = std::vector<std::string>;

// The standard header gives the digest the subject tag [abc], which is why expected subjects carry
// it. An empty messages list means that nothing is stored, though an outcome with a count of 0 is
// still expected.
struct SplitCase {
  const char* name;
  std::string body;  // after ListDigestHeader()
  Messages messages;
};

void ExpectSplit(const SplitCase& c) {
  SCOPED_TRACE(c.name);
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + c.body);
  EXPECT_EQ(output.stores, c.messages);
  // Guards the index below. A failed ASSERT returns from this helper only, so the loops that call
  // it go on to their next case.
  ASSERT_EQ(output.outcomes.size(), 1u);
  EXPECT_EQ(output.outcomes[0], SplitOutcome(static_cast<int>(c.messages.size())));
}

TEST(SplitListServiceDigest, NumbersAndSeparators) {
  const std::string trailer = "Your use of Groups is subject to the Terms of Service.\r\n";
  // Message numbers must follow one another: after message 1 only number 2 opens a new message. In
  // the gap case number 3 is therefore body text, and message 1 keeps all of that post up to the
  // last separator. Likewise a digest that starts at number 2 yields no messages. When a line
  // beginning with M has no digit, the number is sought beyond it, even past another separator, as
  // with "More" and the later "x 2".
  const std::vector<SplitCase> cases = {
      {"three messages and a final separator",
       ListPost(1, "one", "body 1\r\n\r\n") + ListPost(2, "two", "body 2\r\n\r\n") +
           ListPost(3, "three", "body 3\r\n\r\n") + ListSeparator() + trailer,
       {ListPostSplit(1, "one", "body 1\r\n\r\n"), ListPostSplit(2, "two", "body 2\r\n\r\n"),
        ListPostSplit(3, "three", "body 3\r\n\r\n")}},
      {"trailer between two final separators belongs to the last message",
       ListPost(1, "one", "b1\r\n") + ListSeparator() + trailer + ListSeparator() + "end\r\n",
       {ListPostSplit(1, "one", "b1\r\n" + ListSeparator() + trailer)}},
      {"trailer beginning with M and no digit: last message ends at the first separator",
       ListPost(1, "one", "b1\r\n") + ListSeparator() + "Mail the owner\r\n" + ListSeparator() +
           "end\r\n",
       {ListPostSplit(1, "one", "b1\r\n")}},
      {"gap in numbering: message 1 runs to the last separator",
       ListPost(1, "one", "b1\r\n") + ListPost(3, "three", "b3\r\n") + ListSeparator() + "end",
       {ListPostSplit(1, "one", "b1\r\n" + ListPost(3, "three", "b3\r\n"))}},
      {"two separators in a row end the body at the first",
       ListPost(1, "one", "b1\r\n") + ListSeparator() + "\r\n" + ListSeparator() + "end",
       {ListPostSplit(1, "one", "b1\r\n")}},
      {"longer first underscore line leaves its surplus in the body",
       ListPost(1, "one", "b1\r\n") + "___" + ListPost(2, "two", "b2\r\n") + ListSeparator(),
       {ListPostSplit(1, "one", "b1\r\n___"), ListPostSplit(2, "two", "b2\r\n")}},
      {"single underscore line is no separator",
       ListPost(1, "one", "b1\r\n" + Underscores() + "\r\nMessage: 2\r\n") + ListSeparator(),
       {ListPostSplit(1, "one", "b1\r\n" + Underscores() + "\r\nMessage: 2\r\n")}},
      {"second line of 73 underscores is no separator",
       ListPost(1, "one",
                "b1\r\n" + Underscores() + "\r\n" + Underscores(73) + "\r\nMessage: 2\r\n") +
           ListSeparator(),
       {ListPostSplit(1, "one",
                      "b1\r\n" + Underscores() + "\r\n" + Underscores(73) + "\r\nMessage: 2\r\n")}},
      {"M line without digits takes the number further on",
       ListPost(1, "one", "b1\r\n") + ListSeparator() + "More\r\n" + ListSeparator() +
           "x 2 rest of line\r\nDate: d\r\n\r\nb2\r\n" + ListSeparator(),
       {ListPostSplit(1, "one", "b1\r\n"), "Date: d\r\n\r\nb2\r\n"}},
      {"no separator after the last message: its body runs to the end",
       ListPost(1, "one", "b1\r\n") + ListPost(2, "two", "last body\r\nno separator"),
       {ListPostSplit(1, "one", "b1\r\n"), ListPostSplit(2, "two", "last body\r\nno separator")}},
      {"no message 1", ListPost(2, "two", "b2\r\n") + ListSeparator(), {}},
      {"no separator at all", "just text\r\n", {}},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

TEST(SplitListServiceDigest, HeaderLines) {
  // ListMessageStart brings the separator and the number line, so each case begins right at the
  // header fields.
  const std::string start = ListMessageStart(1);
  // The fields already end in a line end, so the leading CR LF here forms the empty line that
  // closes the header. The separator is cut off, which leaves "body" and its line end in the
  // expected messages.
  const std::string end = "\r\nbody\r\n" + ListSeparator();
  // Exactly one leading space makes a line a continuation; more spaces, or a tab, are indentation
  // to strip before a new field. So " subject" joins to give "longsubject", while "  From: f"
  // starts a field. With a space and then a tab, only the space is dropped. The prefix goes by the
  // case-sensitive beginning of the name, so "Subjects" gets it and "subject" does not.
  const std::vector<SplitCase> cases = {
      {"three-space indentation removed",
       start + "   Date: d\r\n   From: f\r\nSubject: s\r\n" + end,
       {"Date: d\r\nFrom: f\r\nSubject: [abc] s\r\n\r\nbody\r\n"}},
      {"one-space line joins, two-space line is the next field",
       start + "Subject: long\r\n subject\r\n  From: f\r\n" + end,
       {"Subject: [abc] longsubject\r\nFrom: f\r\n\r\nbody\r\n"}},
      {"tab line is the next field",
       start + "Subject: s\r\n\tFrom: f\r\n" + end,
       {"Subject: [abc] s\r\nFrom: f\r\n\r\nbody\r\n"}},
      {"line of one space and a tab continues the value, tab kept",
       start + "Subject: long\r\n \tsubject\r\nFrom: f\r\n" + end,
       {"Subject: [abc] long\tsubject\r\nFrom: f\r\n\r\nbody\r\n"}},
      {"lone LF continuation keeps the value",
       start + "Subject: ab\n cd\r\n" + end,
       {"Subject: [abc] abcd\r\n\r\nbody\r\n"}},
      {"missing colon space inserted",
       start + "Subject:tight\r\n" + end,
       {"Subject: [abc] tight\r\n\r\nbody\r\n"}},
      {"names beginning with Subject get the prefix",
       start + "Subjects: s\r\n" + end,
       {"Subjects: [abc] s\r\n\r\nbody\r\n"}},
      {"lower-case subject gets none",
       start + "subject: s\r\n" + end,
       {"subject: s\r\n\r\nbody\r\n"}},
      {"line without colon runs into the next",
       start + "Subj\r\nX: v\r\n" + end,
       {"Subj\r\nX: v\r\n\r\nbody\r\n"}},
      {"empty line after the number line skipped",
       start + "\r\nSubject: s\r\n" + end,
       {"Subject: [abc] s\r\n\r\nbody\r\n"}},
      {"Shift-JIS subject",
       start + "Subject: \x82\xa0\x82\xa2\r\n" + end,
       {"Subject: [abc] \x82\xa0\x82\xa2\r\n\r\nbody\r\n"}},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

TEST(SplitListServiceDigest, EmptyPrefixLeavesSubjectsAlone) {
  RecordingOutput& output = InstallRecordingOutput();
  // The digest's own subject has no bracketed tag, so there is no prefix to add. The space missing
  // after the colon in "Subject:s" is supplied all the same.
  SplitCopy("From: x\r\nTo: abc@" + kListServiceDomainB + "\r\nSubject: Digest\r\n\r\n" +
            ListMessageStart(1) + "Subject:s\r\n\r\nb\r\n" + ListSeparator());
  EXPECT_EQ(output.stores, Messages{"Subject: s\r\n\r\nb\r\n"});
}

TEST(SplitListServiceDigest, TextEndingInsideAHeaderStoresWhatIsThere) {
  const std::vector<SplitCase> cases = {
      {"ends in a value",
       ListPost(1, "one", "b1\r\n") + ListMessageStart(2) + "Date: d\r\nSubj",
       {ListPostSplit(1, "one", "b1\r\n"), "Date: d\r\nSubj"}},
      {"ends after a fold", ListMessageStart(1) + "Subject: s\r\n ", {"Subject: [abc] s"}},
      {"ends after the number line: no message at all", ListMessageStart(1), {}},
      {"ends after the second number line: one message",
       ListMessageStart(1) + "Subject: s\r\n\r\nb\r\n" + ListMessageStart(2),
       {"Subject: [abc] s\r\n\r\nb\r\n"}},
      {"short name at the end is not taken for Subject",
       ListMessageStart(1) + "Subject: s\r\n\r\nb\r\n" + ListMessageStart(2) + "Subj",
       {"Subject: [abc] s\r\n\r\nb\r\n", "Subj"}},
      {"Subject without its colon at the end gets no prefix",
       ListMessageStart(1) + "Date: d\r\nSubject",
       {"Date: d\r\nSubject"}},
      {"Subject with its colon at the end gets the prefix",
       ListMessageStart(1) + "Subject:",
       {"Subject: [abc] "}},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

TEST(SplitListServiceDigest, PrefixAndSpacesMayOutgrowTheDigest) {
  // Many short Subject fields: each gains a prefix, so the message is longer than the text.
  std::string fields;
  // Each 11-byte field grows to 215 bytes: one space after the colon, the 202-byte tag and the
  // space behind it. The 200 fields thus go from 2,200 bytes to 43,000, far more than a buffer
  // sized by the digest would hold.
  for (int i = 0; i < 200; ++i) fields += "Subject:x\r\n";
  RecordingOutput& output = InstallRecordingOutput();
  const std::string tag = "[" + std::string(200, 't') + "]";
  SplitCopy(ListDigestHeader(tag) + ListMessageStart(1) + fields + "\r\nb" + ListSeparator());
  ASSERT_EQ(output.stores.size(), 1u);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "Subject: " + tag + " x\r\n";
  EXPECT_EQ(output.stores[0], expected + "\r\nb");
}

TEST(FindListServiceMessage, ReturnsTheSeparatorAndTheNextHeader) {
  // The separator starts at offset 6, behind "body" and its line end. The extra CR LF after it
  // shows that an empty line before the number line is skipped.
  const std::string text = "body\r\n" + ListSeparator() + "\r\nMessage: 7\r\nDate: d";
  const char* next = nullptr;
  const char* end = text.data() + text.size();
  // The number passed is that of the current message, so 6 makes the function look for message 7.
  EXPECT_EQ(FindListServiceMessage(text.data(), end, 6, next), text.data() + 6);
  ASSERT_NE(next, nullptr);
  // next points into text itself, so this comparison runs to the string's terminating null.
  EXPECT_STREQ(next, "Date: d");

  // Message 2 is wanted here and only 7 is present. next still holds the pointer from the call
  // above, so the null check below also proves that the function resets it.
  EXPECT_EQ(FindListServiceMessage(text.data(), end, 1, next), text.data() + 6)
      << "the last separator passed";
  EXPECT_EQ(next, nullptr);

  // The separator is found at offset 1 although no line end precedes it. The number 2 does match,
  // but with no header to point at, next stays null.
  const std::string noLineEnd = "x" + ListSeparator() + "Message: 2";
  EXPECT_EQ(FindListServiceMessage(noLineEnd.data(), noLineEnd.data() + noLineEnd.size(), 1, next),
            noLineEnd.data() + 1);
  EXPECT_EQ(next, nullptr) << "no line after the number line";
}

}  // namespace
