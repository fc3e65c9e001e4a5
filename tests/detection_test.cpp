#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "digest/split_driver.h"
#include "tests/recording_host.h"

namespace {

struct DetectionCase {
  const char* name;
  std::string header;
  DigestKind kind;
  std::string prefix;
};

TEST(DetectDigestKind, RecognisesLayoutsFromTheToLineOn) {
  const DetectionCase cases[] = {
      {"list service A", "From: x\r\nTo: abc@egroups.co.jp\r\nSubject: [abc] Digest 1\r\n",
       DigestKind::kListService, "[abc] "},
      {"list service B", "From: x\r\nTo: abc@yahoogroups.com\r\nSubject: [abc] Digest\r\n",
       DigestKind::kListService, "[abc] "},
      {"domain on a later line", "From: x\r\nTo: me@home.jp\r\nReply-To: abc@egroups.co.jp\r\n",
       DigestKind::kListService, ""},
      {"domain before the To: line does not count",
       "From: abc@egroups.co.jp\r\nTo: me@home.jp\r\nSubject: [abc] x\r\n", DigestKind::kNotADigest,
       ""},
      {"domain in angle brackets does not end the line",
       "From: x\r\nTo: <abc@egroups.co.jp>\r\nSubject: [abc] x\r\n", DigestKind::kNotADigest, ""},
      {"domain is case-sensitive", "From: x\r\nTo: abc@EGROUPS.CO.JP\r\n", DigestKind::kNotADigest,
       ""},
      {"To: as the first line has no line end before it",
       "To: abc@egroups.co.jp\r\nSubject: [abc] x\r\n", DigestKind::kNotADigest, ""},
      {"mailing list in To:", "From: x\r\nTo: palmware-ml@ml.so-net.ne.jp\r\n",
       DigestKind::kMailingList, ""},
      {"mailing list in Cc: after To:",
       "From: x\r\nTo: me@home.jp\r\nCc: <palmware-ml@ml.so-net.ne.jp>, y@z\r\n",
       DigestKind::kMailingList, ""},
      {"both: list service wins with its own tag",
       "From: x\r\nTo: abc@egroups.co.jp\r\nCc: palmware-ml@ml.so-net.ne.jp\r\n"
       "Subject: [abc] Digest\r\n",
       DigestKind::kListService, "[abc] "},
      {"no To: line", "From: abc@egroups.co.jp\r\nSubject: [abc] x\r\n", DigestKind::kNotADigest,
       ""},
  };
  for (const DetectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRecordingHost();
    EXPECT_EQ(DetectDigestKind(c.header), c.kind);
    EXPECT_EQ(std::string(SubjectPrefix), c.prefix);
  }
}

TEST(DetectDigestKind, EveryDigestRewritesThePrefixButOtherMessagesKeepIt) {
  InstallRecordingHost();
  DetectDigestKind("From: x\r\nTo: a@egroups.co.jp\r\nSubject: [abc] d\r\n");
  ASSERT_STREQ(SubjectPrefix, "[abc] ");
  DetectDigestKind("From: x\r\nTo: nobody@home.jp\r\n");
  EXPECT_STREQ(SubjectPrefix, "[abc] ") << "a message that is no digest leaves the prefix";
  DetectDigestKind("From: x\r\nTo: palmware-ml@ml.so-net.ne.jp\r\n");
  EXPECT_STREQ(SubjectPrefix, "") << "a mailing-list digest empties it";
}

TEST(ExtractSubjectTag, TakesTheBracketedTagOfTheSubjectLine) {
  const std::string longTag = "[" + std::string(252, 'x') + "]";     // 254 bytes + space: fits
  const std::string tooLongTag = "[" + std::string(253, 'x') + "]";  // 255 bytes + space: not
  const struct {
    const char* name;
    std::string header;
    std::string prefix;
  } cases[] = {
      {"plain tag", "To: a\r\nSubject: [abc] hi\r\n", "[abc] "},
      {"Shift-JIS tag", "To: a\r\nSubject: [\x83\x65\x83\x58\x83\x67] hi\r\n",
       "[\x83\x65\x83\x58\x83\x67] "},
      {"tag with nothing after it", "To: a\r\nSubject: [abc]\r\n", "[abc] "},
      {"reply mark before tag", "To: a\r\nSubject: Re: [abc] hi\r\n", ""},
      {"no Subject line", "To: a\r\nFrom: b\r\n", ""},
      {"Subject is the first line", "Subject: [abc] hi\r\nTo: a\r\n", ""},
      {"tag not closed on its line", "To: a\r\nSubject: [abc hi\r\nX-Evil: ]\r\n", ""},
      {"tag not closed before header end", "To: a\r\nSubject: [abc hi", ""},
      {"longest tag that fits", "To: a\r\nSubject: " + longTag + " hi\r\n", longTag + " "},
      {"tag too long for the prefix", "To: a\r\nSubject: " + tooLongTag + " hi\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallRecordingHost();
    std::strcpy(SubjectPrefix, "[old] ");
    ExtractSubjectTag(c.header);
    EXPECT_EQ(std::string(SubjectPrefix), c.prefix);
  }
}

}  // namespace
