// The layouts recognised by their body's structure (MIME digest, RFC 1153 digest, RFC 934
// encapsulation), through the layout table and the split loop as the split command runs
// them: which row takes a digest, and each post as it is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/layouts/found_posts.h"
#include "digest/layouts/rfc1153_digest.h"
#include "digest/split_driver.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"
#include "tests/text_fixtures.h"

namespace {

// Has no MIME fields of its own, so a plain digest's text fields are expected at the end of its
// header.
const std::string kPost1 = "From: a@example.org\nSubject: one\nMessage-ID: <1@x>\n\nbody one\n";
// Claims to be multipart although its body is plain text. Its MIME fields stand last in the
// header, so replacing them in place and adding the missing transfer encoding gives the same order
// as kTextFields.
const std::string kPost2 =
    "From: b@example.org\nSubject: two\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
    "boundary=\"b\"\n\nbody two\n";
const std::string kTextFields =
    "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n";

// A Mailman plain digest of the two posts, numbered, with its footer section and trailer.
std::string PlainDigestBody() {
  // Each post brings its own last line end and one more is added, which makes the empty line
  // before the dashes. That empty line belongs to the boundary and must not turn up in the stored
  // post. The footer section looks like a header with a Subject, but it has no From field.
  return "Today's Topics:\n\n   1. one\n   2. two\n\n" + std::string(70, '-') + "\n\nMessage: 1\n" +
         kPost1 + "\n" + std::string(30, '-') + "\n\nMessage: 2\n" + kPost2 + "\n" +
         std::string(30, '-') + "\n\nSubject: Digest Footer\n\nfooter\n\n" + std::string(30, '-') +
         "\n\nEnd of Test Digest, Vol 1, Issue 1\n*****\n";
}

TEST(StructuralLayouts, EachPostAsItIsStored) {
  // Stops after its last field, without the empty line, so that each row can add its own transfer
  // encoding. The quoted-printable row ends its body in a = before the line end, a soft line break
  // that decodes to nothing, so it has to store the same posts as the 7bit row.
  const std::string plainHeader =
      "From: test-request@example.com\nSubject: [Test] Digest, Vol 1, Issue 1\nMIME-Version: "
      "1.0\nContent-Type: text/plain; charset=\"utf-8\"\n";
  const struct {
    const char* name;
    std::string message;  // LF line ends, made CR LF
    // The posts in the order they are stored, also with LF line ends. A section that is no post,
    // such as a masthead, contents or footer, has no entry, so storing one by mistake fails the
    // comparison.
    std::vector<std::string> stores;
  } cases[] = {
      {"multipart/digest: each part's content byte for byte, no list tag put in",
       "Subject: [Test] Digest\nContent-Type: multipart/digest; boundary=\"d d\"\n\npreamble\n"
       "--d d\n\n" +
           kPost1 + "\n--d d \nContent-Type: message/rfc822\n\n" + kPost2 + "\n--d d--\nepilogue\n",
       {kPost1, kPost2}},
      {"Mailman's MIME digest: masthead and contents are no posts",
       "From: test-request@example.com\nContent-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nmasthead\n"
       "--m\nContent-Type: text/plain\n\nTopics\n--m\nContent-Type: multipart/digest; "
       "boundary=d\n\n--d\nContent-Type: message/rfc822\n\n" +
           kPost1 + "\n--d--\n\n--m--\n",
       {kPost1}},
      {"plain digest: every post labelled as text, its number line dropped, the footer none",
       plainHeader + "Content-Transfer-Encoding: 7bit\n\n" + PlainDigestBody(),
       {kPost1.substr(0, kPost1.find("\n\n") + 1) + kTextFields + "\nbody one\n",
        "From: b@example.org\nSubject: two\n" + kTextFields + "\nbody two\n"}},
      {"plain digest in quoted-printable: decoded, then the same",
       plainHeader + "Content-Transfer-Encoding: quoted-printable\n\n" + PlainDigestBody() + "=\n",
       {kPost1.substr(0, kPost1.find("\n\n") + 1) + kTextFields + "\nbody one\n",
        "From: b@example.org\nSubject: two\n" + kTextFields + "\nbody two\n"}},
      {"Japanese Mailman digest: header values it decoded into ISO-2022-JP encoded again",
       "From: L-request@example.jp\nContent-Type: text/plain; charset=\"iso-2022-jp\"\n\n" +
           std::string(70, '-') + "\n\nMessage: 1\nFrom: \x1b$BB@O:\x1b(B <taro@example.jp>\n"
           "Subject: \x1b$B$3$s$K$A$O\x1b(B\n\nbody\n\n" + std::string(30, '-') +
           "\n\n\x1b$B0J>e\x1b(B: L\n****\n",
       {"From: =?iso-2022-jp?B?GyRCQkBPOhsoQg==?= <taro@example.jp>\n"
        "Subject: =?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?=\nMIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: 8bit\n\nbody\n"}},
      {"nmh digest not stuffed: each post keeps its own charset",
       "Subject: test-list Digest V1 #3\n\nTopics\n\n" + std::string(60, '-') + "\n\n" +
           "From: a@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-2022-JP\n\n"
           "\x1b$B$3\x1b(B\n\n" + std::string(30, '-') + "\n\nEnd of test-list Digest\n*****\n",
       {"From: a@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-2022-JP\n\n"
        "\x1b$B$3\x1b(B\n"}},
      {"SmartList: the contents part is no post",
       "Subject: L Digest\nContent-Type: multipart/digest; boundary=d\n\n--d\n\n"
       "Content-Type: text/plain\n\nTopics\n--d\n\n" + kPost1 + "\n--d--\n",
       {kPost1}},
      {"nmh digest: unstuffed, its own fields kept",
       "Subject: test-list Digest V1 #3\n\nTopics\n\n" + std::string(60, '-') + "\n\n" + kPost1 +
           "- --x\n\n" + std::string(30, '-') + "\n\n" + kPost2 + "\n" + std::string(30, '-') +
           "\n\nEnd of test-list Digest [Volume 1 Issue 3]\n*****\n",
       {kPost1 + "--x\n", kPost2}},
      {"nmh forward: unstuffed, preface and trailer no posts",
       "Subject: several posts (fwd)\n\nHave a look.\n\n------- Forwarded Messages\n\n" + kPost1 +
           "- -- \n- - bullet\n\n------- Message 2\n\n" + kPost2 +
           "\n------- End of Forwarded Messages\n\n-- \nme\n",
       {kPost1 + "-- \n- bullet\n", kPost2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Installed before the split so that the output catches what this case stores; the whole list
    // is compared below, and posts left from another case would break it.
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(Crlf(c.message));
    std::vector<std::string> expected;
    for (const std::string& store : c.stores) expected.push_back(Crlf(store));
    EXPECT_EQ(output.stores, expected);
    // One outcome is expected for the whole digest, carrying the number of posts stored. Sections
    // that are no posts must not be counted either.
    EXPECT_EQ(output.outcomes,
              (std::vector<RecordedOutcome>{CountOutcome(static_cast<int>(c.stores.size()))}));
  }
}

// A multipart/digest of posts, each in a message/rfc822 part.
std::string MimeDigestOf(const std::vector<std::string>& posts) {
  std::string digest = "Subject: L Digest\nContent-Type: multipart/digest; boundary=d\n\n";
  for (const std::string& post : posts) {
    // The line end added after a post belongs to the delimiter line that follows, as MIME has it.
    // A post ending in "body one\n" therefore comes back with that line end and without an empty
    // line after it.
    digest += "--d\nContent-Type: message/rfc822\n\n" + post + "\n";
  }
  return digest + "--d--\n";
}

// The field is dropped only when every post has it, the numbers rise and it stands first or last
// in the header. Gaps are allowed, as in 1, 3, and so are blanks around the number and a name in
// lower case. When one post breaks the pattern, the fields of all the posts stay, since they may
// be the senders' own.
TEST(StructuralLayouts, MailmansNumberFieldLeavesTheMimeDigestsPostsByItsMarksAlone) {
  // Keeps the line end of the last field and leaves out the empty line, so that another field can
  // be put at the end of the header.
  const std::string head1 = kPost1.substr(0, kPost1.find("\n\n") + 1);
  const std::string head2 = kPost2.substr(0, kPost2.find("\n\n") + 1);
  // Differs from kPost1 by the number line alone, so dropping that line has to give kPost1 back
  // byte for byte.
  const std::string post1 = head1 + "Message: 1\n\nbody one\n";
  const std::string post2 = head2 + "Message: 2\n\nbody two\n";
  const struct {
    const char* name;
    std::vector<std::string> posts;
    std::vector<std::string> stores;
  } cases[] = {
      {"numbered 1, 2 at the end of each header: the field dropped, all else kept",
       {post1, post2},
       {kPost1, kPost2}},
      {"a folded field above the number field stays whole",
       {"From: a\nSubject: long\n one\nMessage: 1\n\nx\n"},
       {"From: a\nSubject: long\n one\n\nx\n"}},
      {"numbered with blanks around the number", {head1 + "message:  1 \n\nbody one\n"}, {kPost1}},
      {"one post's own Message field, the other post without: both kept",
       {post1, kPost2},
       {post1, kPost2}},
      {"numbered falling: kept",
       {head1 + "Message: 2\n\nbody one\n", head2 + "Message: 1\n\nbody two\n"},
       {head1 + "Message: 2\n\nbody one\n", head2 + "Message: 1\n\nbody two\n"}},
      {"a post lost between them (1, 3): still Mailman's, the fields dropped",
       {post1, head2 + "Message: 3\n\nbody two\n"},
       {kPost1, kPost2}},
      {"numbered 1, 2 first in each header, as Mailman 2.0 writes it: the field dropped",
       {"Message: 1\n" + kPost1, "Message: 2\n" + kPost2},
       {kPost1, kPost2}},
      {"numbered, but neither first nor last in the header: kept",
       {"From: a\nMessage: 1\nSubject: s\n\nx\n", "From: b\nMessage: 2\nSubject: t\n\ny\n"},
       {"From: a\nMessage: 1\nSubject: s\n\nx\n", "From: b\nMessage: 2\nSubject: t\n\ny\n"}},
      {"a Message field in the body only: kept",
       {kPost1 + "Message: 1\n"},
       {kPost1 + "Message: 1\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(Crlf(MimeDigestOf(c.posts)));
    std::vector<std::string> expected;
    for (const std::string& store : c.stores) expected.push_back(Crlf(store));
    EXPECT_EQ(output.stores, expected);
  }
}

TEST(StructuralLayouts, EachPlainDigestsPostsAreStoredAsItsProducerMeansThem) {
  const std::string numberedPost = "Message: 1\n" + kPost1;
  // The added line is what "--x" looks like once it is dash-stuffed, and it is the only sign of
  // stuffing in the post.
  const std::string stuffedPost = kPost1 + "- --x\n";
  // All rows share these dashes and this trailer, so only the post's content can decide which
  // store function is chosen.
  const auto digest = [](const std::string& post) {
    return "From: L-request@example.org\n\nTopics\n\n" + std::string(70, '-') + "\n\n" + post + "\n" +
           std::string(30, '-') + "\n\nEnd of L Digest\n*****\n";
  };
  const struct {
    const char* name;
    std::string message;
    // The function that detection is expected to pick. Numbering outranks stuffing: a numbered
    // post with a stuffed-looking line still gets StoreFlattenedPost, which leaves that line as it
    // is.
    PostStore store;
  } cases[] = {
      {"numbered from 1: Mailman's", digest(numberedPost), StoreFlattenedPost},
      {"numbered, with lines that look stuffed: still Mailman's", digest("Message: 1\n" + stuffedPost),
       StoreFlattenedPost},
      {"not numbered, not stuffed", digest(kPost1), StoreCopiedPost},
      {"not numbered, stuffed", digest(stuffedPost), StoreStuffedPost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = Crlf(c.message);
    // Lies past the line end of the last field, so the header passed on keeps that line end and
    // the body starts two characters later, after the empty line. For a header "A: b" the search
    // gives 4, the header ends at 6 and the body starts at 8.
    const std::size_t headerEnd = message.find("\r\n\r\n") + 2;
    // Header and body are cut from this view without copying, so the message has to outlive the
    // detection made from them.
    const std::string_view whole(message);
    const Detection detection = DetectDigestKind(whole.substr(0, headerEnd), BuildSettings(),
                                                 whole.substr(headerEnd + 2));
    // An assertion that stops the test, because the next lines go through the layout pointer.
    ASSERT_NE(detection.layout, nullptr);
    EXPECT_EQ(detection.layout->name, "RFC 1153 digest");
    EXPECT_EQ(detection.foundPosts->store, c.store);
  }
}

TEST(StructuralLayouts, TheLayoutsToldByTheirHeaderComeFirst) {
  // Both a mailing-list digest and, by its trailer, an RFC 1153 digest: the mailing-list
  // layout stores its posts as it always has, not relabelled as text.
  const std::string digest = MailDigestHeader() + "Topics" + MailSeparator() + MailPost(1, "b1") +
                             MailSeparator() + MailPost(2, "b2") + MailSeparator() +
                             "End of Palmware-ML Digest\r\n*****\r\n";
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(digest);
  EXPECT_EQ(output.stores, (std::vector<std::string>{MailPost(1, "b1"), MailPost(2, "b2")}));
  // The body passed here has no dashes and no trailer, so the layout can be told by the header
  // alone.
  EXPECT_EQ(DetectDigestKind(MailDigestHeader().substr(0, MailDigestHeader().size() - 2),
                             BuildSettings(), "any body")
                .layout->name,
            "mailing-list");
}

}  // namespace
