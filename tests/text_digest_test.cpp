/*
 * Checks the steps that turn a plain-text digest into stored posts, each with a table of exact
 * input and output. ReadTextDigestBody decodes the body and names its charset, HeaderBlockAt and
 * PostEndBefore find where a post's header and text end, and PostCharset, UnstuffDashes and
 * WithPlainTextMimeFields settle its label and content. The last test calls the store functions,
 * which combine unstuffing, relabelling and dropping the number line differently for each kind of
 * digest. Offsets count CR LF as two characters, since most inputs go through Crlf first.
 */
#include "digest/layouts/text_digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "digest/layouts/found_posts.h"
#include "digest/layouts/mime_digest.h"
#include "digest/layouts/rfc1153_digest.h"
#include "digest/layouts/rfc934_digest.h"
#include "digest/mail/message_writer.h"
#include "tests/text_fixtures.h"

namespace {

// A body is refused when its type is multipart or HTML, or when decoding yields a NUL byte; a
// missing or unreadable type still counts as text. In the quoted-printable row, =3D becomes = and
// the = at the line end joins the two lines, so "a=3Db=" and "c" become "a=bc".
TEST(ReadTextDigestBody, DecodesAndNamesTheCharset) {
  const struct {
    const char* name;
    std::string header;
    std::string body;
    bool isText;
    // True for base64 and quoted-printable only; an 8bit body is taken as it stands. The store
    // functions relabel some posts by this flag.
    bool wasDecoded;
    std::string text;
    // Given as the header writes it, without the quotes but with its case kept. A missing or empty
    // charset becomes us-ascii.
    std::string charset;
  } cases[] = {
      {"no MIME fields: US-ASCII as it stands", Crlf("From: a\n"), Crlf("x\n"), true, false,
       Crlf("x\n"), "us-ascii"},
      {"base64 decoded, its LF line ends made CR LF",
       Crlf("Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: base64\n"),
       Crlf("YQpiCg==\n"), true, true, Crlf("a\nb\n"), "utf-8"},
      {"quoted-printable decoded",
       Crlf("Content-Type: text/plain; charset=ISO-2022-JP\n"
            "Content-Transfer-Encoding: quoted-printable\n"),
       Crlf("a=3Db=\nc\n"), true, true, Crlf("a=bc\n"), "ISO-2022-JP"},
      {"8bit as it stands",
       Crlf("Content-Type: text/plain; charset=shift_jis\n"
            "Content-Transfer-Encoding: 8bit\n"),
       "\x82\xa0\r\n", true, false, "\x82\xa0\r\n", "shift_jis"},
      {"an unreadable type counts as text", Crlf("Content-Type: garbage\n"), "x", true, false, "x",
       "us-ascii"},
      {"empty charset is US-ASCII", Crlf("Content-Type: text/plain; charset=\"\"\n"), "x", true,
       false, "x", "us-ascii"},
      {"multipart is no text digest", Crlf("Content-Type: multipart/mixed; boundary=b\n"), "x",
       false, false, "", ""},
      {"HTML is no text digest", Crlf("Content-Type: text/html\n"), "x", false, false, "", ""},
      {"base64 that decodes to a NUL is no text", Crlf("Content-Transfer-Encoding: base64\n"),
       Crlf("YQBiCg==\n"), false, false, "", ""},
      {"quoted-printable that decodes to a NUL is no text",
       Crlf("Content-Transfer-Encoding: quoted-printable\n"), Crlf("a=00b\n"), false, false, "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TextDigestBody> body = ReadTextDigestBody(c.header, c.body);
    ASSERT_EQ(body.has_value(), c.isText);
    // A refused body has nothing to compare, so the remaining columns of those rows are only
    // fillers.
    if (!body) continue;
    EXPECT_EQ(body->wasDecoded, c.wasDecoded);
    EXPECT_EQ(body->Text(), c.text);
    EXPECT_EQ(body->charset, c.charset);
    // The undecoded body stays available even when Text() gives the decoded one.
    EXPECT_EQ(body->asSent, c.body);
  }
}

TEST(HeaderBlockAt, FieldLinesUpToAnEmptyLineOrTheLimit) {
  const struct {
    const char* name;
    std::string text;
    // The offset just past the last field line, before the empty line. In the first row "Message:
    // 1" takes 12 characters with its CR LF and "From: a" takes 9, which gives 21.
    std::optional<std::size_t> end;  // none: no header block
    bool endsAtEmptyLine;
    // The whole field name has to match, in any case: from counts, From-Address does not.
    bool hasFrom;
  } cases[] = {
      {"ended by an empty line", Crlf("Message: 1\nFrom: a\n\nbody"), 21, true, true},
      {"continuation lines", Crlf("Subject: a\n b\nfrom: x\n\n"), 25, true, true},
      {"no From field", Crlf("Subject: Digest Footer\n\nfooter"), 24, true, false},
      {"runs to the limit", Crlf("From: a\nSubject: b\n"), 21, false, true},
      {"a line of text ends it: no block", Crlf("From: a\nsome text\n\n"), std::nullopt, false,
       false},
      {"starts with a continuation line", Crlf(" From: a\n\n"), std::nullopt, false, false},
      {"starts with an empty line", Crlf("\nFrom: a\n\n"), std::nullopt, false, false},
      {"starts with text", Crlf("text\n\n"), std::nullopt, false, false},
      {"From in a longer name", Crlf("From-Address: a\n\n"), 17, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HeaderBlock> block = HeaderBlockAt(c.text, 0, c.text.size());
    ASSERT_EQ(block.has_value(), c.end.has_value());
    if (!block) continue;
    EXPECT_EQ(block->end, *c.end);
    EXPECT_EQ(block->endsAtEmptyLine, c.endsAtEmptyLine);
    EXPECT_EQ(block->hasFrom, c.hasFrom);
  }
  // Start and limit are the same here, so there is no line to read although text follows.
  EXPECT_FALSE(HeaderBlockAt("From: a\r\n", 3, 3)) << "nothing before the limit";
}

// Of the empty lines before the boundary just one is taken away; others belong to the post. For
// "body", an empty line and the dashes, the boundary starts at 8 and the post ends at 6, keeping
// the line end of "body".
TEST(PostEndBefore, TakesOneEmptyLineWithTheBoundary) {
  const struct {
    const char* name;
    std::string text;  // the boundary is the last line
    std::string post;
  } cases[] = {
      {"one empty line", Crlf("body\n\n-----"), Crlf("body\n")},
      {"two empty lines: one stays", Crlf("body\n\n\n-----"), Crlf("body\n\n")},
      {"no empty line", Crlf("body\n-----"), Crlf("body\n")},
      {"LF line ends", "body\n\n-----", "body\n"},
      {"only an empty line", Crlf("\n-----"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The boundary line has no line end in these texts, so the last LF is the one right before it.
    const std::size_t boundary = c.text.rfind('\n') + 1;
    EXPECT_EQ(c.text.substr(0, PostEndBefore(c.text, boundary)), c.post);
  }
}

// The digest's charset gives way to utf-8 only when it is a 7-bit one and the post holds 8-bit
// bytes that form valid UTF-8. An 8-bit charset such as euc-jp is kept even then, because the same
// bytes could be meant in it.
TEST(PostCharset, WhatThePostsBytesAreIn) {
  const std::string utf8Post = "Subject: x\n\n\xe6\x97\xa5\xe6\x9c\xac\n";
  const struct {
    const char* name;
    std::string post;
    std::string digestCharset;
    std::string charset;
  } cases[] = {
      {"UTF-8 copied into an ISO-2022-JP digest", utf8Post, "ISO-2022-JP", "utf-8"},
      {"UTF-8 in a digest that names no charset", utf8Post, "us-ascii", "utf-8"},
      {"7-bit text of an ISO-2022-JP digest", "Subject: x\n\n\x1b$BF|\x1b(B\n", "iso-2022-jp",
       "iso-2022-jp"},
      {"8-bit bytes that are no UTF-8 (Shift_JIS) are not guessed at",
       "Subject: x\n\n\x93\xfa\x96\x7b\n", "iso-2022-jp", "iso-2022-jp"},
      {"an overlong form is no UTF-8", "Subject: x\n\n\xc0\xaf\n", "us-ascii", "us-ascii"},
      {"a digest of 8 bits keeps its own", utf8Post, "euc-jp", "euc-jp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PostCharset(c.post, c.digestCharset), c.charset) << c.name;
  }
}

// One dash and blank go from the start of a line, once: "- - item" becomes "- item". A line
// starting with "-- " has no blank after its first dash and stays, and a line of just a dash and a
// blank becomes empty.
TEST(UnstuffDashes, RemovesTheStuffingAtLineStartsOnly) {
  EXPECT_EQ(UnstuffDashes(Crlf("- - item\n- -- \n- ------------------------------\nplain - x\n"
                               "-- \n- \n")),
            Crlf("- item\n-- \n------------------------------\nplain - x\n-- \n\n"));
  EXPECT_EQ(UnstuffDashes("- -a\n- -b"), "-a\n-b");
  EXPECT_EQ(UnstuffDashes(""), "");
}

// The first field of each name is replaced where it stands, further ones are dropped with their
// continuation lines, and missing ones go to the end of the header. Only the header is touched, so
// a line in the body that looks like a Content-Type field stays.
TEST(WithPlainTextMimeFields, ReplacesTheMimeFieldsOfAPost) {
  const std::string kFields =
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n";
  const struct {
    const char* name;
    std::string post;
    std::string stored;
  } cases[] = {
      {"the post's own fields replaced in place",
       "Message: 2\nFrom: b\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-2022-JP\n"
       "Content-Transfer-Encoding: 7bit\nSubject: s\n\nbody\n",
       "Message: 2\nFrom: b\n" + kFields + "Subject: s\n\nbody\n"},
      {"missing ones added at the end of the header", "Message: 1\nFrom: a\n\nbody\n",
       "Message: 1\nFrom: a\n" + kFields + "\nbody\n"},
      {"a folded Content-Type goes with its continuation lines",
       "From: a\nContent-Type: multipart/mixed;\n\tboundary=\"===x==\"\nSubject: s\n\nbody\n",
       "From: a\nContent-Type: text/plain; charset=utf-8\nSubject: s\nMIME-Version: 1.0\n"
       "Content-Transfer-Encoding: 8bit\n\nbody\n"},
      {"repeated fields dropped, names in any case",
       "content-type: text/plain\nFrom: a\nCONTENT-TYPE: text/html\n\nbody\n",
       "Content-Type: text/plain; charset=utf-8\nFrom: a\nMIME-Version: 1.0\n"
       "Content-Transfer-Encoding: 8bit\n\nbody\n"},
      {"the body is left alone", "From: a\n\nContent-Type: text/html\n",
       "From: a\n" + kFields + "\nContent-Type: text/html\n"},
      {"a post of header lines only", "From: a\nSubject: s\n", "From: a\nSubject: s\n" + kFields},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithPlainTextMimeFields(Crlf(c.post), "utf-8"), Crlf(c.stored));
  }
  // Without the added line end, the first new field would run on in the From line.
  EXPECT_EQ(WithPlainTextMimeFields("From: a", "utf-8"), "From: a\r\n" + Crlf(kFields))
      << "a last line without its line end gets one";
  // A charset with a blank in it is no MIME token, so it has to be written in quotes; utf-8 needs
  // none.
  EXPECT_EQ(WithPlainTextMimeFields(Crlf("From: a\n\nb"), "odd charset"),
            Crlf("From: a\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"odd charset\"\n"
                 "Content-Transfer-Encoding: 8bit\n\nb"));
}

// The digest's text as the rows see it after reading the body: in `charset`, decoded or not.
FoundPosts FoundInText(const std::string& charset, bool wasDecoded) {
  // Fills in the result of reading the body by hand, so the store functions can be tested without
  // a digest. The texts stay empty because each post is passed to its store function separately.
  FoundPosts found;
  found.textBody->read = true;
  found.textBody->text = TextDigestBody{.asSent = "", .decoded = "", .wasDecoded = wasDecoded,
                                        .charset = charset};
  return found;
}

TEST(StorePost, EachProducersPostsAreStoredTheirOwnWay) {
  // Built to show each choice: its own charset differs from the digest's utf-8, and "- -x" turns
  // into "-x" when unstuffed.
  const std::string post = "From: a\nContent-Type: text/plain; charset=ISO-2022-JP\n\n- -x\n";
  // The Content-Type keeps its place while the two missing fields follow it, and the empty line is
  // included so that a row only adds the body.
  const std::string relabelled =
      "From: a\nContent-Type: text/plain; charset=utf-8\nMIME-Version: 1.0\n"
      "Content-Transfer-Encoding: 8bit\n\n";
  const std::string numbered = "Message: 4\n" + post;
  const std::string untyped = "From: a\n\nx\n";
  const struct {
    const char* name;
    PostStore store;
    std::string post;
    // Once the whole digest was decoded, a post's own label is replaced even by functions that
    // otherwise keep it, such as StoreCopiedPost. StorePostAsFound and StorePostWithoutNumberField
    // are tried only with undecoded text.
    bool wasDecoded;
    std::string stored;
  } cases[] = {
      {"MIME: byte for byte", StorePostAsFound, post, false, post},
      {"Mailman MIME: byte for byte, the number field ending its header dropped",
       StorePostWithoutNumberField, "From: a\nSubject: s\nMessage: 4\n\nMessage: 4\n", false,
       "From: a\nSubject: s\n\nMessage: 4\n"},
      {"RFC 934: unstuffed", StoreEncapsulatedPost, post, false,
       "From: a\nContent-Type: text/plain; charset=ISO-2022-JP\n\n-x\n"},
      {"RFC 934 decoded: unstuffed and relabelled", StoreEncapsulatedPost, post, true,
       relabelled + "-x\n"},
      {"Mailman: relabelled, its number line dropped", StoreFlattenedPost, numbered, false,
       relabelled + "- -x\n"},
      {"RFC 1153: its own type kept", StoreCopiedPost, post, false, post},
      {"RFC 1153: no type of its own, so the digest's", StoreCopiedPost, untyped, false,
       "From: a\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
       "Content-Transfer-Encoding: 8bit\n\nx\n"},
      {"RFC 1153 decoded: relabelled", StoreCopiedPost, post, true, relabelled + "- -x\n"},
      {"RFC 1153 dash-stuffed: unstuffed, own type kept", StoreStuffedPost, post, false,
       "From: a\nContent-Type: text/plain; charset=ISO-2022-JP\n\n-x\n"},
      {"RFC 1153 dash-stuffed decoded: unstuffed and relabelled", StoreStuffedPost, post, true,
       relabelled + "-x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FoundPosts found = FoundInText("utf-8", c.wasDecoded);
    MessageWriter work(16);
    ASSERT_TRUE(work.Allocated());
    // The converted post is a temporary that is gone before Finish is called, so the writer's
    // result must not point into it.
    c.store(Crlf(c.post), found, work);
    EXPECT_EQ(std::string(work.Finish()), Crlf(c.stored));
  }
}

}  // namespace
