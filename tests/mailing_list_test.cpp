/*
 * Feeds hand-built mailing-list digests to the splitter and compares what reaches a recording
 * output with the expected messages, byte for byte. The table tests build their input from the
 * fixtures' posts and separators, and one helper runs each row: install the recorder, split, then
 * check the stored messages and the reported count. Two further tests look at what a whole split
 * can hide: the global subject prefix carried between digests, and the pointers returned by the
 * search for the next message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "digest/mailing_list_digest.h"
#include "digest/split_driver.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

using Messages = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string body;  // after MailDigestHeader()
  // In stored order; an empty list means that nothing may be stored and that the reported count is
  // 0.
  Messages messages;
};

void ExpectSplit(const SplitCase& c) {
  SCOPED_TRACE(c.name);
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(MailDigestHeader() + c.body);
  EXPECT_EQ(output.stores, c.messages);
  // Fatal, since the next line reads outcomes[0]; it also requires a split to report once, even
  // when it finds no message.
  ASSERT_EQ(output.outcomes.size(), 1u);
  EXPECT_EQ(output.outcomes[0], SplitOutcome(static_cast<int>(c.messages.size())));
}

const std::string kIntro =
    "Palmware-ML Digest, Volume 1, Number 42\r\n\r\nTopics:\r\n  1. post 1\r\n";
const std::string kFooter = "End of Palmware-ML Digest\r\n";

// The first post needs just a line end before its "Date: "; a later one needs a separator directly
// before it. A separator followed by something else stays in the message if another separator
// comes later, but the last one ends the message and the text after it is dropped: b1, separator,
// footer 1, separator, footer 2 is stored as b1, separator, footer 1. In the overlap cases the
// hyphen line ending post 1 already forms a separator with the line end that opens the real one,
// so the real one is not seen and post 2 is never split off.
TEST(SplitMailingListDigest, MessagesAndSeparators) {
  const std::vector<SplitCase> cases = {
      {"each post after a separator, closing text at the end",
       kIntro + MailSeparator() + MailPost(1, "ends at the hyphen line") + MailSeparator() +
           MailPost(2, "blank line before it\r\n") + MailSeparator() + kFooter,
       {MailPost(1, "ends at the hyphen line"), MailPost(2, "blank line before it\r\n")}},
      {"separator without a Date: line does not split",
       kIntro + MailSeparator() + MailPost(1, "b1") + MailSeparator() + "list footer\r\n" +
           MailSeparator() + MailPost(2, "b2") + MailSeparator() + kFooter,
       {MailPost(1, "b1" + MailSeparator() + "list footer\r\n"), MailPost(2, "b2")}},
      {"footer after the last separator goes to no message",
       kIntro + MailSeparator() + MailPost(1, "b1") + MailSeparator() + "footer 1" +
           MailSeparator() + "footer 2",
       {MailPost(1, "b1" + MailSeparator() + "footer 1")}},
      {"Date: as the body's first line is not a start",
       "Date: not this one\r\nx\r\n" + MailPost(1, "b1") + MailSeparator() + kFooter,
       {MailPost(1, "b1")}},
      {"lower-case date is no start",
       kIntro + MailSeparator() + MailPost(1, "b1") + MailSeparator() + "date: x\r\n\r\nb" +
           MailSeparator(),
       {MailPost(1, "b1" + MailSeparator() + "date: x\r\n\r\nb")}},
      {"Date without its space is no start",
       kIntro + MailSeparator() + MailPost(1, "b1") + MailSeparator() + "Date:x\r\n\r\nb" +
           MailSeparator(),
       {MailPost(1, "b1" + MailSeparator() + "Date:x\r\n\r\nb")}},
      {"overlapping separator is passed",
       kIntro + MailSeparator() + MailPost(1, "b1\r\n" + Hyphens() + "\r\n") + MailSeparator() +
           MailPost(2, "b2") + MailSeparator() + kFooter,
       {MailPost(1, "b1\r\n" + Hyphens() + "\r\n" + MailSeparator() + MailPost(2, "b2"))}},
      {"overlap with nothing after: the text after the pair goes nowhere",
       kIntro + MailSeparator() + MailPost(1, "b1\r\n" + Hyphens() + "\r\n") + MailSeparator() +
           MailPost(2, "b2"),
       {MailPost(1, "b1")}},
      {"line end without its CR before the hyphen line is no separator",
       kIntro + MailSeparator() + MailPost(1, "b1\n" + Hyphens() + "\r\n\r\n" + MailPost(2, "b2")) +
           MailSeparator() + kFooter,
       {MailPost(1, "b1\n" + Hyphens() + "\r\n\r\n" + MailPost(2, "b2"))}},
      {"no separator after the last message: its body runs to the end",
       kIntro + MailSeparator() + MailPost(1, "b1") + MailSeparator() + MailPost(2, "tail"),
       {MailPost(1, "b1"), MailPost(2, "tail")}},
      {"no Date: line", kIntro + MailSeparator() + kFooter, {}},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

// Header lines are rewritten, not copied: "From:f" gains a space, while a value that already
// starts with one keeps its spacing. A fold loses both its line end and its leading white space,
// so "one", " two" and a tab plus " three" become "onetwothree".
TEST(SplitMailingListDigest, HeaderLines) {
  // Its leading line end is the empty line that closes each header; the last two cases leave it
  // off so that the text stops inside the header.
  const std::string end = "\r\nbody" + MailSeparator() + kFooter;
  const std::vector<SplitCase> cases = {
      {"colon spacing",
       "\r\nDate: d\r\nFrom:f\r\nSubject:  two spaces\r\n" + end,
       {"Date: d\r\nFrom: f\r\nSubject:  two spaces\r\n\r\nbody"}},
      {"indented lines continue the value",
       "\r\nDate: d\r\n   From: f\r\n" + end,
       {"Date: dFrom: f\r\n\r\nbody"}},
      {"folded values joined",
       "\r\nDate: d\r\nSubject: one\r\n two\r\n\t three\r\nFrom: f\r\n" + end,
       {"Date: d\r\nSubject: onetwothree\r\nFrom: f\r\n\r\nbody"}},
      {"no prefix inserted",
       "\r\nDate: d\r\nSubject: [abc] s\r\n" + end,
       {"Date: d\r\nSubject: [abc] s\r\n\r\nbody"}},
      {"text ends inside the header", "\r\nDate: d\r\nFrom: f", {"Date: d\r\nFrom: f"}},
      {"text ends on a fold", "\r\nDate: d\r\n  ", {"Date: d"}},
  };
  for (const SplitCase& c : cases) ExpectSplit(c);
}

TEST(SplitMailingListDigest, SubjectPrefixOfAnEarlierDigestIsNotUsed) {
  RecordingOutput& output = InstallRecordingOutput();
  // The prefix is a global that outlives a split, so this plants a leftover; it must be set before
  // SplitCopy, which has to clear it.
  std::strcpy(SubjectPrefix, "[old] ");
  SplitCopy(MailDigestHeader() + "\r\n" + MailPost(1, "b") + MailSeparator());
  EXPECT_EQ(output.stores, Messages{MailPost(1, "b")});
  EXPECT_STREQ(SubjectPrefix, "");
}

TEST(FindMailingListMessage, ReturnsTheSeparatorAndTheNextDateLine) {
  const std::string text = "body" + MailSeparator() + "Date: d\r\n";
  const char* next = nullptr;
  EXPECT_EQ(FindMailingListMessage(text.data(), text.data() + text.size(), next), text.data() + 4);
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "Date: d\r\n");

  // `next` still points into the first text here, so the null check below proves that a failed
  // search resets it; the returned pointer is then the end of the text.
  const std::string none = "body without separator";
  EXPECT_EQ(FindMailingListMessage(none.data(), none.data() + none.size(), next),
            none.data() + none.size());
  EXPECT_EQ(next, nullptr);
}

}  // namespace
