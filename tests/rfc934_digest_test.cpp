/*
 * Checks which texts FindRfc934Posts reads as an encapsulation of mail messages and which it
 * leaves alone. ExpectTextPosts runs it over tables of texts, each paired with the posts expected
 * or with std::nullopt. The last test hands one digest text to both FindRfc934Posts and
 * FindRfc1153Posts, so that the two readings stay apart. The two sample messages are shared by all
 * the tests, and the case texts put an extra newline between a message and the boundary after it.
 */
#include "digest/layouts/rfc934_digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "digest/layouts/rfc1153_digest.h"
#include "tests/text_layout_cases.h"

namespace {

using Texts = std::vector<std::string>;

// The last lines are already stuffed: "- - dash line" stands for "- dash line" and "- -- " for "--
// ". The expected posts use this same constant, so the search has to return the stuffing
// untouched.
const std::string kMessage1 =
    "From: a@example.org\nTo: l@example.org\nSubject: one\nMessage-ID: <1@x>\n\nbody one\n"
    "- - dash line\n- -- \nsig\n";
// Has no line that begins with a hyphen, so it reads the same stuffed or not.
const std::string kMessage2 =
    "From: b@example.org\nSubject: two\nMIME-Version: 1.0\nContent-Type: text/plain; "
    "charset=utf-8\n\nbody two\n";

// A section that is no message has two outcomes, depending on where it lies. Before the first
// message it is skipped, as with the "-- " signature in the preface. After one it ends the
// encapsulation: "trailer" follows "------- End", so kMessage2 further down is not returned
// although boundaries surround it.
TEST(FindRfc934Posts, TheEncapsulatedMessagesOfForwards) {
  ExpectTextPosts(
      FindRfc934Posts,
      {
          {"nmh forw of two messages, with a preface and a trailer",
           "Have a look.\n\n------- Forwarded Messages\n\n" + kMessage1 +
               "\n------- Message 2\n\n" + kMessage2 +
               "\n------- End of Forwarded Messages\n\n-- \nme\n",
           Texts{kMessage1, kMessage2}, true},
          {"one forwarded message",
           "------- Forwarded Message\n\n" + kMessage2 + "\n------- End of Forwarded Message\n",
           Texts{kMessage2}, true},
          {"a message of header fields only, ended by the boundary",
           "------- Forwarded Message\n\nFrom: a\nSubject: s\n------- End\n",
           Texts{"From: a\nSubject: s\n"}, true},
          {"a section that is no message is passed over",
           "intro\n-- \nsig in the preface\n\n------- Forwarded Message\n\n" + kMessage2 +
               "\n------- End of Forwarded Message\n",
           Texts{kMessage2}, true},
          {"boundaries: labelled by a word or by a tab and a word, and a lone dash between",
           "-start\n\n" + kMessage2 + "\n-\n\n" + kMessage2 + "\n-\tend\n",
           Texts{kMessage2, kMessage2}, true},
          {"a section that is no message closes the encapsulation",
           "------- Forwarded Messages\n\n" + kMessage1 + "\n------- End\n\ntrailer\n-- \n\n" +
               kMessage2 + "\n-- end\n",
           Texts{kMessage1}, true},
          {"\"- \" lines are no boundaries",
           "-- start\n\nFrom: a\n\n- not a boundary\n- - nor this\n-- end\n",
           Texts{"From: a\n\n- not a boundary\n- - nor this\n"}, true},
      });
}

// Each text lacks one thing the search insists on: a second boundary, an empty line after the
// boundary, a From field, an empty line that ends the header, or a label on the opening and
// closing boundaries. A bare rule or "-- " therefore cannot close an encapsulation, though a lone
// "-" may stand between two messages.
TEST(FindRfc934Posts, EvidenceOfAnEncapsulation) {
  ExpectTextPosts(
      FindRfc934Posts,
      {
          {"one boundary only", "text\n------- Forwarded Message\n\n" + kMessage1, std::nullopt},
          {"no empty line after the boundary (a quoted reply)",
           "Sure.\n\n-----Original Message-----\nFrom: Bob\nSent: Monday\nSubject: RE: x\n\nOK?\n\n"
           "-----Original Message-----\nFrom: Alice\nSent: Sunday\nSubject: x\n\nWell?\n-- "
           "\nAlice\n",
           std::nullopt},
          {"a header block without From",
           "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n- - escaped\n"
           "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n",
           std::nullopt},
          {"header-like lines without an empty line after them",
           "Hello\n--------\n\nFrom: John\nTo: Mary\nthe meeting is at noon\n--------\nBye\n",
           std::nullopt},
          {"no header at all", "a\n-- \n\nb\n-- \n\nc\n", std::nullopt},
          {"opened by a bare rule (a digest pasted into a message)",
           "See below.\n\n" + std::string(70, '-') + "\n\n" + kMessage2 + "\n" +
               std::string(30, '-') + "\n\n" + kMessage2 + "\n------- End of it\n",
           std::nullopt},
          {"closed by a bare rule",
           "------- Forwarded Message\n\n" + kMessage2 + "\n" + std::string(30, '-') + "\n",
           std::nullopt},
          {"closed by a signature line",
           "------- Forwarded Message\n\n" + kMessage2 + "\n-- \nme\n", std::nullopt},
          {"empty", "", std::nullopt},
      });
}

TEST(FindRfc934Posts, AnNmhDigestIsLeftToTheDigestReading) {
  // Its hyphen rules are bare: the digest's trailer, not an encapsulation, is its evidence.
  const std::string text =
      Crlf("test-list Digest\n\nToday's Topics:\n\n" + std::string(60, '-') + "\n\n" + kMessage1 +
           "\n" + std::string(30, '-') + "\n\n" + kMessage2 + "\n" + std::string(30, '-') +
           "\n\nEnd of test-list Digest [Volume 1 Issue 3]\n*****\n");
  EXPECT_FALSE(FindRfc934Posts(text));
  // The same text goes to the other search, which shows that the refusal above loses no posts.
  const std::optional<TextDigestPosts> digest = FindRfc1153Posts(text);
  ASSERT_TRUE(digest);
  EXPECT_EQ(Strings(digest->posts), (Texts{Crlf(kMessage1), Crlf(kMessage2)}));
  // The stuffed lines come from kMessage1 alone, so one stuffed post has to be enough beside a
  // post without hyphen lines.
  EXPECT_TRUE(IsDashStuffedDigest(digest->posts));
}

}  // namespace
