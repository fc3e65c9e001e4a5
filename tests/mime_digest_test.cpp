/*
 * Tests the MIME digest reader at two levels: cutting one multipart body at its delimiter lines,
 * and finding the posts of a whole message through nested multiparts. Small builders assemble
 * parts and multiparts as LF text, and the checks turn header and body into CR LF just before the
 * call. The posts found are views into the body passed in, so that body must outlive them. A
 * message that is no digest gives no value at all, not an empty list.
 */
#include "digest/layouts/mime_digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/text_fixtures.h"

namespace {

using Texts = std::vector<std::string>;

// A delimiter is "--b" at the start of a line, followed by nothing but padding, or by "--" to
// close. The line end before it is part of the delimiter: in "A", an empty line, "--b--", the part
// keeps one line end of the two. An opening delimiter with nothing after it still yields an empty
// part, whereas a closing one that comes first yields none, whatever follows.
TEST(MultipartBodyParts, FollowsTheDelimiterLinesExactly) {
  const struct {
    const char* name;
    std::string body;
    Texts parts;
  } cases[] = {
      {"preamble, two parts, close delimiter, epilogue",
       Crlf("preamble\n--b\nA\n--b\nB\n--b--\nepilogue\n"),
       {"A", "B"}},
      {"no preamble", Crlf("--b\nA\n--b--"), {"A"}},
      {"transport padding after delimiters", Crlf("--b \t\nA\n--b--  \n"), {"A"}},
      {"the line end before a delimiter belongs to it", Crlf("--b\nA\n\n--b--\n"), {Crlf("A\n")}},
      {"lines that are no delimiter stay in the part",
       Crlf("--b\n--bx\n--b x\n --b\n--B\nx--b\n---b\n--b--\n"),
       {Crlf("--bx\n--b x\n --b\n--B\nx--b\n---b")}},
      {"without a close delimiter the last part runs to the end",
       Crlf("--b\nA\n--b\nB\nC\n"),
       {"A", Crlf("B\nC\n")}},
      {"empty part", Crlf("--b\n--b--\n"), {""}},
      {"delimiter as the last line", Crlf("--b\nA\n--b"), {"A", ""}},
      {"LF line ends", "--b\nA\n--b--\n", {"A"}},
      {"nothing after the close delimiter counts", Crlf("--b\nA\n--b--\n--b\nC\n"), {"A"}},
      {"no delimiter at all", Crlf("just text\n-- \n"), {}},
      {"close delimiter before any part", Crlf("--b--\n--b\nA\n"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Strings(MultipartBodyParts(c.body, "b")), c.parts);
  }
}

// The boundary itself begins with five hyphens, so its delimiter lines begin with seven and must
// be matched by the full boundary, not by skipping hyphens.
TEST(MultipartBodyParts, BoundaryWithSpacesAndSpecials) {
  const std::string body =
      Crlf("------- =_aaaaaaaaaa0\nA\n------- =_aaaaaaaaaa0 \nB\n------- =_aaaaaaaaaa0--\n");
  EXPECT_EQ(Strings(MultipartBodyParts(body, "----- =_aaaaaaaaaa0")), (Texts{"A", "B"}));
  // One character short of the real boundary: the "0" left over is neither padding nor the close
  // mark, so no line matches.
  EXPECT_EQ(Strings(MultipartBodyParts(body, "----- =_aaaaaaaaaa")), Texts{})
      << "a delimiter must be followed by padding or the close mark only";
}

// A body part: its header lines, the empty line, its content.
std::string Part(const std::string& header, const std::string& content) {
  // `header` must bring its own final line end. With an empty header the part starts with the
  // empty line, which is how the cases write a part that states no type.
  return header + "\n" + content;
}

// A multipart body with the boundary, each part ended by the line end that belongs to the
// delimiter after it.
std::string Multipart(const std::string& boundary, const Texts& parts,
                      const std::string& preamble = "", const std::string& epilogue = "") {
  // A preamble must end with a line end, or the first delimiter would not start a line. For
  // boundary "d" and one part "x" the result is "--d", "x", "--d--", each on its own line.
  std::string body = preamble;
  for (const std::string& part : parts) body += "--" + boundary + "\n" + part + "\n";
  return body + "--" + boundary + "--\n" + epilogue;
}

// Ends with a line end of its own, and Multipart adds another for the delimiter, so a reader that
// strips too much or too little changes the post. Its "-- " line starts like a delimiter and must
// stay in the text.
const std::string kPost1 =
    "From: Anne <anne@example.org>\nSubject: one\nMessage-ID: <1@example.org>\n\nbody one\n-- \n"
    "Anne\n";
// Has MIME fields and non-ASCII bytes of its own, which must come back undecoded and unchanged.
const std::string kPost2 =
    "From: b@example.org\nSubject: two\nMIME-Version: 1.0\nContent-Type: text/plain; "
    "charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n\xe3\x81\x82\n";

struct DigestCase {
  const char* name;
  std::string header;
  std::string body;
  // An absent value and an empty list are different expectations, and ExpectPosts compares
  // presence first.
  std::optional<Texts> posts;  // LF texts; none: not a MIME digest
};

void ExpectPosts(const DigestCase& c) {
  SCOPED_TRACE(c.name);
  // Kept in a named string because the posts found point into it; a temporary would be gone before
  // they are compared.
  const std::string body = Crlf(c.body);
  const auto found = FindMimeDigestPosts(Crlf(c.header), body);
  // Fatal, because *c.posts and *found are read below and both need a value; when neither has one,
  // the case is done.
  ASSERT_EQ(found.has_value(), c.posts.has_value());
  if (!found) return;
  Texts expected;
  for (const std::string& post : *c.posts) expected.push_back(Crlf(post));
  EXPECT_EQ(Strings(*found), expected);
  for (std::string_view post : *found) {
    // Equal text would not reveal a view into some other buffer, so the addresses are checked too:
    // start and end of each post must lie within the body.
    EXPECT_TRUE(post.data() >= body.data() &&
                post.data() + post.size() <= body.data() + body.size())
        << "posts are views into the body";
  }
}

// What counts as a post depends on the container. In a multipart/digest a part with no type or an
// unreadable one is a message, while a text part is not; in a multipart/mixed the posts come from
// message/rfc822 parts and from a digest nested in it. Posts are listed in the order of the text,
// and a message found is not searched for further messages.
TEST(FindMimeDigestPosts, TheProducersForms) {
  const std::string rfc822 = "Content-Type: message/rfc822\nMIME-Version: 1.0\n";
  const std::string text = "Content-Type: text/plain; charset=\"us-ascii\"\n";
  // In the SmartList case the type stands after an empty part header, so it looks like the header
  // of a post. Such a part is passed over when its header holds nothing but Content-* fields; one
  // other field, such as Date or From, makes it a post, also after a folded Content-Type. In the
  // case without a close delimiter, the inner part runs to the end of the outer part, whose
  // delimiter takes the added line end, so kPost1 comes back exact.
  const DigestCase cases[] = {
      {"multipart/digest: parts without a type are messages",
       "Content-Type: multipart/digest; boundary=\"d\"\n",
       Multipart("d", {Part("", kPost1), Part("", kPost2)}), Texts{kPost1, kPost2}},
      {"Mailman: masthead, contents, the digest and the footer in a multipart/mixed",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; "
       "boundary=\"===============8912009913055655422==\"\n",
       Multipart("===============8912009913055655422==",
                 {Part(text, "Send Test mailing list submissions to\n"),
                  Part("Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: "
                       "base64\n",
                       "VG9kYXkncyBUb3BpY3M6Cg==\n"),
                  Part("Content-Type: multipart/digest;\n "
                       "boundary=\"===============6195164375794925426==\"\nMIME-Version: 1.0\n",
                       Multipart("===============6195164375794925426==",
                                 {Part(rfc822, kPost1), Part(rfc822, kPost2)})),
                  Part(text, "_______________________________________________\nfooter\n")}),
       Texts{kPost1, kPost2}},
      {"nmh forw -mime with a comment: the digest beside a text part",
       "Content-Type: multipart/mixed; boundary=\"----- =_aaaaaaaaaa0\"\n",
       Multipart(
           "----- =_aaaaaaaaaa0",
           {Part("Content-Type: multipart/digest; boundary=\"----- =_aaaaaaaaaa1\"\n",
                 Multipart("----- =_aaaaaaaaaa1", {Part("Content-Type: message/rfc822\n", kPost1),
                                                   Part("Content-Type: message/rfc822\n"
                                                        "Content-Transfer-Encoding: 8bit\n",
                                                        kPost2)})),
            Part(text, "Some comment text\n")}),
       Texts{kPost1, kPost2}},
      {"a forward: message/rfc822 parts in a multipart/mixed",
       "Content-Type: multipart/mixed; boundary=m\n",
       Multipart("m", {Part(text, "see below\n"), Part(rfc822, kPost1)}), Texts{kPost1}},
      {"text parts of a digest are no messages", "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part(text, "contents\n"), Part("", kPost1)}), Texts{kPost1}},
      {"a digest part with an unreadable type is a message",
       "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("Content-Type: nonsense\n", kPost1)}), Texts{kPost1}},
      {"names and values in any case", "content-type: Multipart/Digest; Boundary=\"a b\"\n",
       Multipart("a b", {Part("CONTENT-TYPE: Message/RFC822\n", kPost1)}), Texts{kPost1}},
      {"a message inside a message is part of it, not a post of its own",
       "Content-Type: multipart/mixed; boundary=outer\n",
       Multipart("outer", {Part(rfc822,
                                "From: c@example.org\nContent-Type: multipart/mixed; "
                                "boundary=inner\n\n" +
                                    Multipart("inner", {Part(rfc822, kPost1)}))}),
       Texts{"From: c@example.org\nContent-Type: multipart/mixed; boundary=inner\n\n" +
             Multipart("inner", {Part(rfc822, kPost1)})}},
      {"an inner multipart without its close delimiter ends with its part",
       "Content-Type: multipart/mixed; boundary=outer\n",
       Multipart("outer",
                 {Part("Content-Type: multipart/digest; boundary=inner\n", "--inner\n\n" + kPost1),
                  Part(rfc822, kPost2)}),
       Texts{kPost1, kPost2}},
      {"SmartList: contents after an empty part header, posts after it",
       "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", "Content-Type: text/plain\n\nTopics:\n  one\n"), Part("", kPost1),
                       Part("", "content-type: text/plain\nContent-Transfer-Encoding: 7bit\n"
                                "\nAdministrivia\n")}),
       Texts{kPost1}},
      {"a post with Content-* fields and one other field is a post",
       "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", "Content-Type: text/plain\nDate: Mon, 1 Jan 2024\n\nx\n")}),
       Texts{"Content-Type: text/plain\nDate: Mon, 1 Jan 2024\n\nx\n"}},
      {"a post whose header starts with a folded Content-Type is a post",
       "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", "Content-Type: text/plain;\n charset=utf-8\nFrom: a\n\nx\n")}),
       Texts{"Content-Type: text/plain;\n charset=utf-8\nFrom: a\n\nx\n"}},
      {"empty message parts are passed over", "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", ""), Part("", kPost1)}), Texts{kPost1}},
      {"preamble and epilogue are no messages", "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", kPost1)}, "From: x@example.org\n\npreamble\n",
                 "From: y@example.org\n\nEnd of Test Digest\n"),
       Texts{kPost1}},
  };
  for (const DigestCase& c : cases) ExpectPosts(c);
}

// Holding a message is not enough: the multipart/report case has a message/rfc822 part and still
// gives no value, because of the type around it. A multipart whose parts are all text gives no
// value either, even when it is labelled a digest.
TEST(FindMimeDigestPosts, OrdinaryMessagesAreNoDigests) {
  const std::string text = "Content-Type: text/plain\n";
  // With the empty boundary a delimiter would be a bare "--", and the "-- " line inside kPost1
  // would then count as one with padding; the reader has to refuse such a boundary.
  const DigestCase cases[] = {
      {"plain text", "Content-Type: text/plain; charset=utf-8\n", "hello\n", std::nullopt},
      {"no Content-Type", "From: a\n", "--b\n\n" + kPost1 + "--b--\n", std::nullopt},
      {"attachments but no message", "Content-Type: multipart/mixed; boundary=m\n",
       Multipart("m", {Part(text, "see the picture\n"),
                       Part("Content-Type: image/png\nContent-Transfer-Encoding: base64\n",
                            "iVBORw0KGgo=\n")}),
       std::nullopt},
      {"alternative", "Content-Type: multipart/alternative; boundary=a\n",
       Multipart("a", {Part("", kPost1)}), std::nullopt},
      {"a delivery report returning the message", "Content-Type: multipart/report; boundary=r\n",
       Multipart("r",
                 {Part(text, "undeliverable\n"), Part("Content-Type: message/rfc822\n", kPost1)}),
       std::nullopt},
      {"no boundary parameter", "Content-Type: multipart/digest\n",
       Multipart("d", {Part("", kPost1)}), std::nullopt},
      {"empty boundary", "Content-Type: multipart/digest; boundary=\"\"\n",
       Multipart("", {Part("", kPost1)}), std::nullopt},
      {"boundary never used", "Content-Type: multipart/digest; boundary=other\n",
       Multipart("d", {Part("", kPost1)}), std::nullopt},
      {"only text parts in a digest", "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part(text, "a\n"), Part(text, "b\n")}), std::nullopt},
      {"only the contents, after an empty part header", "Content-Type: multipart/digest; boundary=d\n",
       Multipart("d", {Part("", "Content-Type: text/plain\n\nTopics:\n")}), std::nullopt},
  };
  for (const DigestCase& c : cases) ExpectPosts(c);
}

// A message nested in `levels` multipart/mixed parts below the top one.
std::string NestedBody(int levels) {
  // Built from the inside out: b0 holds the message and each round wraps the body so far in the
  // next boundary, so NestedBody(1) is a b1 multipart whose one part is the b0 multipart. The
  // outermost boundary is "b" plus `levels`, and there are levels + 1 multiparts in all.
  std::string body = Multipart("b0", {Part("Content-Type: message/rfc822\n", kPost1)});
  for (int level = 1; level <= levels; ++level) {
    // Appended, not "b" + std::to_string(...): GCC 12 warns falsely about that at -O3.
    const std::string inner = std::string("b").append(std::to_string(level - 1));
    body = Multipart(std::string("b").append(std::to_string(level)),
                     {Part("Content-Type: multipart/mixed; boundary=" + inner + "\n", body)});
  }
  return body;
}

TEST(FindMimeDigestPosts, NestingIsFollowedToItsBound) {
  // Names the outermost boundary, so it must be given the same number as NestedBody or no
  // delimiter would match.
  const auto header = [](int levels) {
    return Crlf("Content-Type: multipart/mixed; boundary=b" + std::to_string(levels) + "\n");
  };
  // One less than the bound because the top multipart counts as well: with a bound of 2, this is
  // 1, and b1 around b0 makes two multiparts.
  const int deepest = kMaxMultipartNesting - 1;
  // Held in a variable since the post compared below is a view into it; the last check asks just
  // whether there is a value, so a temporary is enough there.
  const std::string reached = Crlf(NestedBody(deepest));
  const auto found = FindMimeDigestPosts(header(deepest), reached);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Strings(*found), Texts{Crlf(kPost1)});
  // One level more puts the message out of reach, and the result is then no value, as for an
  // ordinary message, not an error of its own.
  EXPECT_FALSE(FindMimeDigestPosts(header(deepest + 1), Crlf(NestedBody(deepest + 1))));
}

}  // namespace
