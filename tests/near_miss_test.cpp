// Ordinary messages that carry some of a digest's marks must not be taken for digests.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/mime_digest.h"
#include "digest/layouts/rfc1153_digest.h"
#include "digest/layouts/rfc934_digest.h"
#include "digest/layouts/text_digest.h"
#include "tests/recording_output.h"
#include "tests/text_fixtures.h"

namespace {

// The message in tests/FOLDER/, with the mail client's CR LF line ends.
std::string TestMessage(const std::string& folder, const std::string& name) {
  // Binary mode hands over the file's bytes as they are, so that Crlf alone settles the line ends.
  std::ifstream in(std::string(TESSARUNE_SOURCE_DIR) + "/tests/" + folder + "/" + name,
                   std::ios::binary);
  // googletest's ASSERT macros need a void function, so a file that cannot be read is only noted
  // here and an empty text is returned; the first test then stops at its search for the end of the
  // header.
  EXPECT_TRUE(in.good()) << name;
  return Crlf(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Each message is tried at two levels: on the finders one by one, so that a finder that wrongly
// accepts it fails on its own line, and then on the whole split.
TEST(NearMisses, OrdinaryMessagesAreNoDigests) {
  const struct {
    const char* file;
    const char* what;
  } cases[] = {
      {"quoted-separator.eml", "a quoted separator, and a trailer with no post before it"},
      {"signatures.eml", "\"-- \" signatures, one after the other"},
      {"dash-bullets.eml", "dash bullets, \"- \" lines, a lone dash and a header-like line"},
      {"pgp-signed.eml", "PGP armour lines and dash-escaped text"},
      {"hyphen-rules.eml", "30-hyphen rules before header-like lines, and a trailer"},
      {"quoted-digest.eml", "a reply quoting a whole digest"},
      {"reply-chain.eml", "a reply chain under \"-----Original Message-----\" lines"},
      {"inline-forward.eml", "a forward written inline, its header right after the rule"},
      {"mime-attachment.eml", "a multipart/mixed with text, HTML and a picture"},
      {"delivery-report.eml", "a delivery report returning the message"},
      {"encoded-rules.eml", "a rule and a header-like block once the base64 is decoded"},
      {"pasted-digest.eml", "a whole digest pasted unquoted, with a comment and a signature"},
      {"quoted-japanese-digest.eml", "a reply quoting a Japanese list's digest and its trailer"},
      {"asterisk-lines.eml", "minutes with hyphen rules, field-like lines and asterisk lines"},
      {"forwarded-once-unclosed.eml", "one forwarded message whose end line was cut off"},
      {"pasted-mbox.eml", "an mbox of two messages pasted into a message"},
      {"google-groups-summary.eml", "a summary of excerpts without the posts' headers"},
      {"uuencoded-file.eml", "a uuencoded gzip file that holds no messages"},
      {"pasted-mbox-rfc822-dates.eml",
       "an mbox pasted into the body, From lines of RFC 822 dates too"},
      {"forwarded-message.eml", "one forwarded message, no closing boundary after it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    const std::string message = TestMessage("near_misses", c.file);
    const std::size_t headerEnd = message.find("\r\n\r\n");
    // This ends the whole test, later cases included: with npos the offsets below would wrap round
    // to 1 and 3 and cut the message in the wrong places.
    ASSERT_NE(headerEnd, std::string::npos);
    // The header keeps the CR LF of its last field and the body begins after the empty line: in
    // "A: b\r\n\r\nx" headerEnd is 4, the header is the first 6 bytes and the body starts at byte
    // 8.
    const std::string_view header = std::string_view(message).substr(0, headerEnd + 2);
    const std::string_view body = std::string_view(message).substr(headerEnd + 4);
    EXPECT_FALSE(FindMimeDigestPosts(header, body));
    // Without a text body the three text finders have nothing to read and are skipped; the split
    // below runs either way.
    if (const std::optional<TextDigestBody> text = ReadTextDigestBody(header, body)) {
      EXPECT_FALSE(FindRfc1153Posts(text->Text()));
      EXPECT_FALSE(FindRfc934Posts(text->Text()));
      EXPECT_FALSE(FindFmlMboxPosts(text->Text()));
    }
    // And through the whole layout table, as the split command runs it.
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(message);
    EXPECT_TRUE(output.stores.empty());
    // Comparing the whole vector asks for exactly one outcome, so a second one fails the case too.
    EXPECT_EQ(output.outcomes, (std::vector<RecordedOutcome>{NotADigestOutcome()}));
  }
}

// fml's compressed digests whose stream cannot be inflated (tests/damaged_digests/):
// digests by their Subject, damaged, and said to be so.
TEST(DamagedDigests, CompressedDigestsThatCannotBeInflatedAreToldDamaged) {
  for (const char* file : {"matome-corrupt.eml", "matome-bomb.eml"}) {
    SCOPED_TRACE(file);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(TestMessage("damaged_digests", file));
    // Refused stores are recorded as well, so an empty list means that no message was even
    // offered.
    EXPECT_TRUE(output.stores.empty());
    EXPECT_EQ(output.outcomes, (std::vector<RecordedOutcome>{DamagedDigestOutcome()}));
  }
}

}  // namespace
