/*
 * Feeds made-up header blocks to digest detection and to the extraction of the Subject tag, and
 * checks which layout is chosen and which prefix results. The prefix leaves detection in two ways:
 * in the returned Detection and in the global C string SubjectPrefix, which keeps its content from
 * one call to the next. A table case therefore starts with a fresh recording output, while one
 * test leaves it in place on purpose to see the prefix carried over. Addresses come from the
 * build's settings or from lists made in the test, so the expectations are not tied to one build's
 * values.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "digest/split_driver.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

const std::string kListService = "list-service";
const std::string kMailingList = "mailing-list";
// Stands for a null layout, so that a case can expect "no digest" in the same string field that
// otherwise holds a layout's name.
const std::string kNotADigest = "no layout";

std::string LayoutName(const Detection& found) {
  return found.layout == nullptr ? kNotADigest : std::string(found.layout->name);
}

std::string UpperCase(std::string text) {
  // std::toupper is defined for the values of unsigned char and EOF; without the inner cast a byte
  // above 0x7F could arrive as a negative number.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct DetectionCase {
  const char* name;
  std::string header;
  std::string layout;
  // What SubjectPrefix must hold after the call, also for a header that is no digest.
  std::string prefix;
};

void ExpectDetects(const DetectionCase& c, const DetectionSettings& settings) {
  SCOPED_TRACE(c.name);
  // Detection leaves SubjectPrefix alone when it finds no digest. An expected "" right after a
  // case that set "[abc] " thus holds only if the prefix starts out empty again here.
  InstallRecordingOutput();
  const Detection found = DetectDigestKind(c.header, settings);
  EXPECT_EQ(LayoutName(found), c.layout);
  EXPECT_EQ(std::string(SubjectPrefix), c.prefix);
  EXPECT_EQ(found.header, c.header);
  // The prefix in the result matters to a splitter only, so it is not checked when no layout was
  // found.
  if (found.layout != nullptr) {
    EXPECT_EQ(found.subjectPrefix, c.prefix) << "the prefix handed to the splitter";
  }
}

TEST(DetectDigestKind, RecognisesLayoutsFromTheToLineOn) {
  const std::string a = kListServiceDomainA;
  const std::string b = kListServiceDomainB;
  const std::string ml = kMailingListAddress;
  // The two kinds of address are matched differently. A list-service domain needs its "@" before
  // it and CR LF directly after it, so a closing ">" or a lone LF defeats it. A mailing-list
  // address may have other text around it, as in "Cc: <...>, y@z". The search begins at a To: line
  // with a line end before it, so an address in a From: line above does not count, and a header
  // that starts with To: gets no layout.
  const DetectionCase cases[] = {
      {"list service A", "From: x\r\nTo: abc@" + a + "\r\nSubject: [abc] Digest 1\r\n",
       kListService, "[abc] "},
      {"list service B", "From: x\r\nTo: abc@" + b + "\r\nSubject: [abc] Digest\r\n", kListService,
       "[abc] "},
      {"domain on a later line", "From: x\r\nTo: me@home.jp\r\nReply-To: abc@" + a + "\r\n",
       kListService, ""},
      {"domain before the To: line does not count",
       "From: abc@" + a + "\r\nTo: me@home.jp\r\nSubject: [abc] x\r\n", kNotADigest, ""},
      {"domain in angle brackets does not end the line",
       "From: x\r\nTo: <abc@" + a + ">\r\nSubject: [abc] x\r\n", kNotADigest, ""},
      {"domain followed by a lone LF does not end the line",
       "From: x\r\nTo: abc@" + a + "\n\r\nSubject: [abc] x\r\n", kNotADigest, ""},
      {"domain without its @ does not count", "From: x\r\nTo: abc." + a + "\r\n", kNotADigest, ""},
      {"domain is case-sensitive", "From: x\r\nTo: abc@" + UpperCase(a) + "\r\n", kNotADigest, ""},
      {"To: as the first line has no line end before it",
       "To: abc@" + a + "\r\nSubject: [abc] x\r\n", kNotADigest, ""},
      {"mailing list in To:", "From: x\r\nTo: " + ml + "\r\n", kMailingList, ""},
      {"mailing list in Cc: after To:", "From: x\r\nTo: me@home.jp\r\nCc: <" + ml + ">, y@z\r\n",
       kMailingList, ""},
      {"mailing list address before the To: line does not count",
       "From: " + ml + "\r\nTo: me@home.jp\r\n", kNotADigest, ""},
      {"both: list service wins with its own tag",
       "From: x\r\nTo: abc@" + a + "\r\nCc: " + ml + "\r\nSubject: [abc] Digest\r\n", kListService,
       "[abc] "},
      {"no To: line", "From: abc@" + a + "\r\nSubject: [abc] x\r\n", kNotADigest, ""},
  };
  for (const DetectionCase& c : cases) ExpectDetects(c, BuildSettings());
}

TEST(DetectDigestKind, EverySettingsEntryRecognisesItsLayout) {
  const DetectionSettings settings = {{"@one.example", "@two.example"},
                                      {"first-ml@example.jp", "second-ml@example.jp"}};
  const DetectionCase cases[] = {
      {"first domain", "From: x\r\nTo: l@one.example\r\nSubject: [l] d\r\n", kListService, "[l] "},
      {"second domain", "From: x\r\nTo: l@two.example\r\nSubject: [l] d\r\n", kListService, "[l] "},
      {"second domain must end its line too", "From: x\r\nTo: l@two.example.jp\r\n", kNotADigest,
       ""},
      {"first address", "From: x\r\nTo: first-ml@example.jp\r\n", kMailingList, ""},
      {"second address inside a longer one", "From: x\r\nTo: the-second-ml@example.jp.net\r\n",
       kMailingList, ""},
      {"the build's own domain is not among them",
       "From: x\r\nTo: abc@" + kListServiceDomainA + "\r\n", kNotADigest, ""},
  };
  for (const DetectionCase& c : cases) ExpectDetects(c, settings);
}

// Mail domains are the same in any case: the domain of an entry that a settings file adds
// matches a header that writes it otherwise, while the part before the "@" stays exact. The
// build's own entries are matched byte for byte, in a settings file too.
TEST(DetectDigestKind, AddedEntriesMatchTheirDomainInAnyCase) {
  const std::string ownDomain = "@" + kListServiceDomainA;
  // The build's domain stands in the first list and again in the third, and the cases expect its
  // capitals not to match. "@Groups.Example.CO.JP" stands in the first list alone and matches in
  // small letters and in capitals.
  const DetectionSettings settings = {
      {"@Groups.Example.CO.JP", ownDomain}, {"Palm-ML@Lists.Example.ORG"}, {ownDomain}};
  std::string upperOwnDomain = kListServiceDomainA;
  for (char& c : upperOwnDomain) c = static_cast<char>(std::toupper(c));
  const DetectionCase cases[] = {
      {"domain entry written in capitals, header in small letters",
       "From: x\r\nTo: l@groups.example.co.jp\r\nSubject: [l] d\r\n", kListService, "[l] "},
      {"header in capitals", "From: x\r\nTo: l@GROUPS.EXAMPLE.CO.JP\r\n", kListService, ""},
      {"the domain must still end its line", "From: x\r\nTo: l@groups.example.co.jp.net\r\n",
       kNotADigest, ""},
      {"address whose domain is written otherwise", "From: x\r\nTo: Palm-ML@lists.example.org\r\n",
       kMailingList, ""},
      {"address whose part before the @ differs in case",
       "From: x\r\nTo: palm-ml@lists.example.org\r\n", kNotADigest, ""},
      {"the build's own domain in capitals", "From: x\r\nTo: abc@" + upperOwnDomain + "\r\n",
       kNotADigest, ""},
  };
  for (const DetectionCase& c : cases) ExpectDetects(c, settings);
  // The same for the build's settings, as no settings file changes them.
  ExpectDetects({"the build's domain in capitals", "From: x\r\nTo: abc@" + upperOwnDomain + "\r\n",
                 kNotADigest, ""},
                BuildSettings());
}

TEST(DetectDigestKind, EveryDigestRewritesThePrefixButOtherMessagesKeepIt) {
  // Installed once for all three messages, since a fresh output between them could hide whether
  // the prefix is carried over.
  InstallRecordingOutput();
  DetectDigestKind("From: x\r\nTo: a@" + kListServiceDomainA + "\r\nSubject: [abc] d\r\n",
                   BuildSettings());
  // Fatal on failure, because the next check tells something only if the tag is in place.
  ASSERT_STREQ(SubjectPrefix, "[abc] ");
  DetectDigestKind("From: x\r\nTo: nobody@home.jp\r\n", BuildSettings());
  EXPECT_STREQ(SubjectPrefix, "[abc] ") << "a message that is no digest leaves the prefix";
  DetectDigestKind("From: x\r\nTo: " + kMailingListAddress + "\r\n", BuildSettings());
  EXPECT_STREQ(SubjectPrefix, "") << "a mailing-list digest empties it";
}

// In Shift-JIS the second byte of a character can be 0x5D, the code of "]", so a lead byte and the
// byte after it must be stepped over together. In "[\x83\x5D\x83] hi" both "]" codes are second
// bytes, which leaves no closing bracket and so no tag. A lead byte right before the line end must
// not carry the search into the next line, where a "]" stands.
TEST(ExtractSubjectTag, TakesTheBracketedTagOfTheSubjectLine) {
  // With brackets, space and closing NUL this tag takes 252 + 2 + 1 + 1 = 256 bytes as a C string;
  // the one below takes 257.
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
      {"Shift-JIS tag whose character ends in ]", "To: a\r\nSubject: [\x83\x5D\x83\x45-ml] hi\r\n",
       "[\x83\x5D\x83\x45-ml] "},
      {"] after a lead byte that ends the tag", "To: a\r\nSubject: [\x83\x5D\x83] hi\r\n", ""},
      {"lead byte before the line end", "To: a\r\nSubject: [ab\x83\r\nX: ]\r\n", ""},
      {"half-width katakana is one byte", "To: a\r\nSubject: [\xB1\xB2] hi\r\n", "[\xB1\xB2] "},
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
    InstallRecordingOutput();
    // Filled beforehand so that an expected "" shows the old prefix being cleared; on an empty
    // buffer, a call that does nothing would pass as well.
    std::strcpy(SubjectPrefix, "[old] ");
    ExtractSubjectTag(c.header);
    EXPECT_EQ(std::string(SubjectPrefix), c.prefix);
  }
}

}  // namespace
