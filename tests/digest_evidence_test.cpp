// What says that a message is a digest, where no address of the settings names its layout.
#include "digest/evidence/digest_evidence.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/recording_output.h"
#include "tests/text_fixtures.h"

namespace {

// A mark counts only in its place. "elena-request@" says digest in From: but not when quoted in a
// Subject, and List-Post: does so when it names the sender's own address, not when a poster writes
// through the list. A reply or forward mark in front, such as "Re:" or "AW:", cancels a Subject
// that would otherwise count, while a closing "(fwd)" is itself a mark. The word "digest" with a
// bare number, as in "Weekly digest 12", is not enough.
TEST(HeaderSaysDigest, TheMarksListManagersPutInTheirDigestsHeaders) {
  const struct {
    const char* name;
    std::string header;  // LF line ends, made CR LF
    bool says;
  } cases[] = {
      {"Mailman's Subject", "From: Ann <ann@example.org>\nSubject: Test Digest, Vol 1, Issue 12\n",
       true},
      {"Mailman's German Subject, from its catalogue",
       "From: ann@example.org\nSubject: L Digest, Vol 3, Ausgabe 4\n", true},
      {"Mailman 2.1's German Subject",
       "From: ann@example.org\nSubject: L Nachrichtensammlung, Band 12, Eintrag 3\n", true},
      {"Mailman 2.1's Japanese Subject, two ISO-2022-JP encoded words",
       "From: ann@example.org\nSubject: "
       "=?iso-2022-jp?b?ZWxlbmEgGyRCJF4kSCRhRkkkXxsoQiwgMTIgGyRCNCwbKEIsIDMg?=\n"
       " =?iso-2022-jp?b?GyRCOWYbKEI=?=\n",
       true},
      {"ezmlm-idx's Subject",
       "From: ann@example.org\nSubject: elena Digest 21 Dec 2026 10:15:56 -0000 Issue 3\n", true},
      {"fml's Subject",
       "From: ann@example.org\nSubject: Digest Articles 123-126 (1/1) (elena ML)\n", true},
      {"nmh's, Majordomo's and SmartList's Subject", "From: x@y\nSubject: elena Digest V1 #3\n",
       true},
      {"Majordomo 1's Subject", "From: x@y\nSubject: elena V1 #123\n", true},
      {"mlmmj's Subject, its name written twice",
       "From: x@y\nSubject: Subject: =?utf-8?q?Digest_of_elena=40example.jp_issue_1_=281-4=29?=\n",
       true},
      {"nmh's forward", "From: x@y\nSubject: the minutes (fwd)\n", true},
      {"a request address", "From: elena-request@example.jp\nSubject: hello\n", true},
      {"nmh's request address, no domain", "From: test-list-Request\nSubject: hello\n", true},
      {"fml's admin address", "From: elena-admin@example.jp\nSubject: hello\n", true},
      {"an owner address as Sender", "From: ann@example.org\nSender: elena-owner@example.org\n",
       true},
      {"mlmmj's help address", "From: elena+help@example.jp\nSubject: x\n", true},
      {"the list's own mail", "From: elena@example.jp\nList-Post: <mailto:elena@example.jp>\n",
       true},
      {"multipart/digest", "From: x@y\nContent-Type: multipart/digest; boundary=b\n", true},
      {"a person's mail", "From: Ann <ann@example.org>\nSubject: minutes of Monday\n", false},
      {"a poster's mail through a list",
       "From: ann@example.org\nList-Id: <elena.example.jp>\n"
       "List-Post: <mailto:elena@example.jp>\nSubject: [elena] hello\n",
       false},
      {"a reply to a digest, its Subject kept",
       "From: ann@example.org\nSubject: Re: Test Digest, Vol 1, Issue 12\n", false},
      {"a forward of a digest", "From: ann@example.org\nSubject: AW: elena Digest V1 #3\n", false},
      {"a forward as mail clients write it", "From: ann@example.org\nSubject: Fwd: minutes\n",
       false},
      {"a newsletter's digest of news", "From: news@shop.example\nSubject: Weekly digest 12\n",
       false},
      {"a request address quoted in the Subject",
       "From: ann@example.org\nSubject: mail elena-request@example.jp\n", false},
      {"multipart/mixed", "From: x@y\nContent-Type: multipart/mixed; boundary=b\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeaderSaysDigest(Crlf(c.header)), c.says);
  }
}

TEST(DecodedHeaderText, EncodedWordsAreReadIntoTheirCharsetsBytes) {
  // White space between two encoded words is dropped, while that next to plain text stays. In the
  // Q encoding "_" is a space, so "b_c" and "d" join to "b cd".
  EXPECT_EQ(DecodedHeaderText("a =?utf-8?q?b_c?= =?utf-8?B?ZA==?= e"), "a b cd e");
  // The bytes stay in their own charset. Each word switches to two-byte characters and back to
  // ASCII; where the two meet, the switch back and the new switch cancel out, so the result holds
  // one pair of escapes around both characters.
  EXPECT_EQ(DecodedHeaderText("=?iso-2022-jp?b?GyRCJF4bKEI=?= =?iso-2022-jp?b?GyRCJEgbKEI=?="),
            "\x1b$B$^$H\x1b(B");
  // An unknown encoding letter and a word without its end are kept as written, together with the
  // space between them.
  EXPECT_EQ(DecodedHeaderText("=?utf-8?x?y?= =?broken"), "=?utf-8?x?y?= =?broken");
}

// An RFC 1153 digest's structure, with a trailer, under `header`.
std::string PlainDigest(const std::string& header) {
  // Its two posts have no numbers and no table of contents lists them, so the header handed in is
  // the only part that can vary the outcome.
  return Crlf(header + "\n" + std::string(70, '-') +
              "\n\nFrom: a@example.org\nSubject: one\n\n"
              "body one\n\n" +
              std::string(30, '-') +
              "\n\nFrom: b@example.org\nSubject: two\n\n"
              "body two\n\n" +
              std::string(30, '-') + "\n\nEnd of minutes\n*****\n");
}

// The same body is split twice under the same Subject. Only the sender differs, a person first and
// then a "-request" address, so the change from no stores to two comes from the header's evidence
// and not from the structure.
TEST(SplitDigestMessage, ADigestsStructureWithoutItsEvidenceStaysWhole) {
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(PlainDigest("From: ann@example.org\nSubject: minutes\n"));
  EXPECT_TRUE(output.stores.empty());
  // Being left whole is also told to the user: exactly one outcome is expected, the one for a
  // message that is no digest.
  EXPECT_EQ(output.outcomes, (std::vector<RecordedOutcome>{NotADigestOutcome()}));

  // A second record, so that the two stores below are counted for the second message alone.
  RecordingOutput& digest = InstallRecordingOutput();
  SplitCopy(PlainDigest("From: minutes-request@example.org\nSubject: minutes\n"));
  EXPECT_EQ(digest.stores.size(), 2u);
}

}  // namespace
