// Inputs built to hurt: huge, degenerate or malformed texts must split to the right result
// without a crash. (How their time grows with size is measured by the benchmarks.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"
#include "tests/stated_count_fixtures.h"
#include "tests/text_fixtures.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

TEST(HostileInput, FiftyMegabytesWithoutALineEnd) {
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(std::string(50 * kMegabyte, 'x'));
  EXPECT_TRUE(output.outcomes.empty()) << "no empty line: nothing at all";

  // The header line reaches the end of the text without a line end or an empty line after it, yet
  // what was read so far is still one message. Nothing is added to close it: the stored bytes are
  // the run alone.
  output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListMessageStart(1) + std::string(50 * kMegabyte, 'y'));
  ASSERT_EQ(output.stores.size(), 1u) << "one header line that never ends";
  EXPECT_EQ(output.stores[0], std::string(50 * kMegabyte, 'y'));
}

TEST(HostileInput, ATableOfContentsThatListsManyPostsBackwards) {
  // Each entry is held against a bounded number of posts, whatever their order, and the box
  // lists ten of the things wrong and how many more there are.
  constexpr int kPosts = 20'000;
  std::string topics = "Today's Topics:\n\n";
  // Entry n names post 20001 - n, so entry 1 names post 20000 while the first post in the text is
  // post 1. An unbounded search for each entry would make hundreds of millions of comparisons.
  for (int n = 1; n <= kPosts; ++n) {
    topics += "   " + std::to_string(n) + ". post " + std::to_string(kPosts + 1 - n) + "\n";
  }
  std::string text = "From: test-request@example.com\nSubject: Test Digest, Vol 1, Issue 1\n\n" +
                     topics + "\n" + std::string(70, '-') + "\n\n";
  for (int n = 1; n <= kPosts; ++n) {
    text += "From: a@example.org\nSubject: post " + std::to_string(n) + "\n\nhi\n\n" +
            std::string(30, '-') + "\n\n";
  }
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(Crlf(text + "End of Test Digest\n*****\n"));
  EXPECT_EQ(output.stores.size(), static_cast<std::size_t>(kPosts));
  ASSERT_EQ(output.outcomes.size(), 1u);
  const std::string& box = output.outcomes[0].text;
  // Twelve lines are joined by eleven line feeds, so the last line of the box has none of its own.
  EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 11) << "the count, ten lines and the rest";
  // Only the first six bytes of the format are looked for, not the whole of it.
  EXPECT_NE(box.rfind(kMoreProblemsFormat, box.size(), 6), std::string::npos);
}

// The two layouts treat a run of separators differently: the list message ends at the first one,
// while the mail body takes in all but the last. With three separators, the mail body would hold
// two of them.
TEST(HostileInput, AMillionSeparators) {
  std::string listSeparators;
  for (int i = 0; i < 1'000'000; ++i) listSeparators += ListSeparator();
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListPost(1, "s", "b\r\n") + listSeparators + "end");
  EXPECT_EQ(output.stores, std::vector<std::string>{ListPostSplit(1, "s", "b\r\n")});

  std::string mailSeparators;
  for (int i = 0; i < 1'000'000; ++i) mailSeparators += MailSeparator();
  output = InstallRecordingOutput();
  SplitCopy(MailDigestHeader() + "\r\n" + MailPost(1, "b") + mailSeparators + "end");
  ASSERT_EQ(output.stores.size(), 1u);
  // Each separator is followed by another, not by a Date: line: the body runs to the last.
  EXPECT_EQ(output.stores[0].size(),
            MailPost(1, "b").size() + (1'000'000 - 1) * MailSeparator().size());
}

// A run of the separator's own character, with no line end inside it, must stay body text in both
// layouts. No separator follows the post, so the body has to reach the end of the text with all 16
// MB intact.
TEST(HostileInput, BodiesOfOnlyUnderscoresOrHyphens) {
  for (char fill : {'_', '-'}) {
    SCOPED_TRACE(std::string(1, fill));
    const std::string run(16 * kMegabyte, fill);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(ListDigestHeader() + ListPost(1, "s", run));
    ASSERT_EQ(output.stores.size(), 1u);
    EXPECT_EQ(output.stores[0], ListPostSplit(1, "s", run));

    output = InstallRecordingOutput();
    SplitCopy(MailDigestHeader() + "\r\n" + MailPost(1, run));
    ASSERT_EQ(output.stores.size(), 1u);
    EXPECT_EQ(output.stores[0], MailPost(1, run));
  }
}

// Unfolding drops both the line end and the one leading space, so the value becomes
// startpiece0piece1 and so on, with nothing between the pieces. In the list layout the subject tag
// is put in front of the joined value.
TEST(HostileInput, ThousandsOfFoldedContinuationLines) {
  std::string folded = "Subject: start";
  std::string joined = "Subject: start";
  for (int i = 0; i < 20'000; ++i) {
    folded += "\r\n piece" + std::to_string(i);
    joined += "piece" + std::to_string(i);
  }
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(MailDigestHeader() + "\r\nDate: d\r\n" + folded + "\r\n\r\nbody");
  EXPECT_EQ(output.stores, std::vector<std::string>{"Date: d\r\n" + joined + "\r\n\r\nbody"});

  output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListMessageStart(1) + folded + "\r\n\r\nbody");
  // Position 9 is just past "Subject: ", so the tag lands between the field name and the value.
  const std::string prefixed = "Subject: [abc] " + joined.substr(9);
  EXPECT_EQ(output.stores, std::vector<std::string>{prefixed + "\r\n\r\nbody"});
}

TEST(HostileInput, TenThousandByteSubjectTagIsNoTag) {
  std::string tag = "[";
  tag.append(10'000, 't').append("]");
  RecordingOutput& output = InstallRecordingOutput();
  // A prefix is planted first, so that finding it empty afterwards proves the split cleared it.
  // Without this line the check would also pass if the oversized tag, 10,002 bytes with its
  // brackets, had left the old prefix standing.
  std::strcpy(SubjectPrefix, "[old] ");
  SplitCopy(ListDigestHeader(tag) + ListMessageStart(1) + "Subject: s\r\n\r\nb");
  EXPECT_STREQ(SubjectPrefix, "");
  EXPECT_EQ(output.stores, std::vector<std::string>{"Subject: s\r\n\r\nb"});
}

// The bytes are scanned singly, so a lead byte does not swallow what follows it. In the header, CR
// LF still ends the line after 0x81, and the colon after 0x82 still ends a field name. In the
// body, the closing 0x9f does not hide the separator directly behind it.
TEST(HostileInput, InvalidShiftJisIsCopiedAsItIs) {
  // Lone lead bytes, trail bytes that are line ends or colons, bytes no code page uses.
  const std::string bytes = "\x81\r\n\x82:\xff\xfd\x80\xa0\x9f";
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListMessageStart(1) + "Subject: " + bytes + "\r\n\r\n" + bytes +
            ListSeparator());
  ASSERT_EQ(output.stores.size(), 1u);
  // The one change is the space put after the colon that follows 0x82, as for any field whose
  // colon has none. The body keeps the same bytes without it.
  EXPECT_EQ(output.stores[0], "Subject: [abc] \x81\r\n\x82: \xff\xfd\x80\xa0\x9f\r\n\r\n" + bytes);
}

}  // namespace
