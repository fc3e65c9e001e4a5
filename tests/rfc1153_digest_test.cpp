/*
 * Checks FindRfc1153Posts on digest texts put together in the test: each case names a text and the
 * exact posts expected from it in order, or std::nullopt where it must not be taken for a digest.
 * Digest() lays out preamble, sections, separators and trailer, so that a case can vary one of
 * them and keep the rest well formed. ExpectAll passes the cases to the checker shared by the text
 * layouts, together with the test for dash stuffing. A case's last member, where given, is the
 * answer expected from that test.
 */
#include "digest/layouts/rfc1153_digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/text_layout_cases.h"

namespace {

using Texts = std::vector<std::string>;

// The parentheses matter: in braces, 30 and '-' would be taken as a list of two characters instead
// of a count and a character.
const std::string kSeparator(30, '-');

// There is no hyphen line in here; Digest() adds the one that opens the posts. That lets a case
// pass the bare masthead as its preamble to get a text without an opening line.
const std::string kMasthead =
    "Send Test mailing list submissions to\n\ttest@example.com\n\nToday's Topics:\n\n"
    "   1. one (Anne)\n   2. two (B)\n\n\n";

// A post as Mailman writes it into a plain digest.
std::string MailmanPost(int n, const std::string& body) {
  return "Message: " + std::to_string(n) + "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\nFrom: user" +
         std::to_string(n) + "@example.org\nSubject: post " + std::to_string(n) +
         "\nMessage-ID: <" + std::to_string(n) + "@example.org>\n\n" + body;
}

// A post as nmh and Majordomo write it: no "Message: N" line.
std::string UnnumberedPost(int n, const std::string& body) {
  // With no number to go by, the From field is what marks such a section as a post, so it has to
  // stay in this header.
  return "From: user" + std::to_string(n) + "@example.org\nSubject: post " + std::to_string(n) +
         "\n\n" + body;
}

const std::string kTrailer =
    "End of Test Digest, Vol 1, Issue 1\n**********************************\n";
// The footer looks like a post, with a field and an empty line after it, but has neither a Message
// number nor a From field. Its rule is made of underscores, so it cannot pass for a separator.
const std::string kFooter =
    "Subject: Digest Footer\n\n_______________________________________________\n"
    "Test mailing list -- test@example.com\n\n";

// The digest text around the sections (posts, a footer): each followed by an empty line and
// the separator, as Mailman and nmh write them.
std::string Digest(const Texts& sections, const std::string& trailer = kTrailer,
                   const std::string& preamble = kMasthead + std::string(70, '-') + "\n\n") {
  std::string text = preamble;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) text += kSeparator + "\n\n";
    // The line feed added here is the empty line before a separator and no part of the post.
    // Sections "A\n" and "B\n" give "A\n", an empty line, 30 hyphens, an empty line, "B\n", an
    // empty line and the last separator, which is written after the loop because the trailer needs
    // one before it.
    text += sections[i] + "\n";
  }
  return text + kSeparator + "\n\n" + trailer;
}

void ExpectAll(const std::vector<TextLayoutCase>& cases) {
  ExpectTextPosts(FindRfc1153Posts, cases, IsDashStuffedDigest);
}

TEST(FindRfc1153Posts, CutsThePostsOfMailmanAndNmhDigests) {
  // The bodies hold lines that must not end a post: a signature mark, a bullet, a rule of 8
  // hyphens and lines that begin with "From" or ">From".
  const std::string body1 = "hi\n-- \nAnne\n";
  const std::string body2 = "- a bullet\n--------\nFrom the start of a line\n>From quoted\n";
  // The posts are expected byte for byte. A body "x\n\n\n" gets one more line feed from Digest()
  // and must come back with its own three, so just one empty line is taken off before a separator.
  // Stuffed lines such as "- - stuffed" come back still stuffed, with only the flag telling that
  // they are. In the last case the 40-hyphen rule is followed by text that is no header, so the
  // posts must begin after the 70-hyphen line below it.
  ExpectAll({
      {"Mailman: posts and the footer section, which is no post",
       Digest({MailmanPost(1, body1), MailmanPost(2, body2), kFooter}),
       Texts{MailmanPost(1, body1), MailmanPost(2, body2)}},
      {"without a footer", Digest({MailmanPost(1, body1), MailmanPost(2, body2)}),
       Texts{MailmanPost(1, body1), MailmanPost(2, body2)}},
      {"nmh: 60 hyphens, no Message: line, its own trailer",
       Digest(
           {"From: a@example.org\nSubject: one\n\n- - stuffed\n",
            "From: b@example.org\nSubject: two\n\n- -- \nsig\n"},
           "End of test-list Digest [Volume 1 Issue 3]\n"
           "******************************************\n",
           "test-list Digest\tMonday, 21 Dec 2026\n\t\tVolume 1 : Issue 3\n\nToday's Topics:\n\n" +
               std::string(60, '-') + "\n\n"),
       Texts{"From: a@example.org\nSubject: one\n\n- - stuffed\n",
             "From: b@example.org\nSubject: two\n\n- -- \nsig\n"},
       true},
      {"one post", Digest({MailmanPost(1, "x\n")}), Texts{MailmanPost(1, "x\n")}},
      {"trailer in lower case, empty lines after the asterisks",
       Digest({MailmanPost(1, "x\n")}, "End of foo digest\n****\n\n\n"),
       Texts{MailmanPost(1, "x\n")}},
      {"a body that ends in empty lines keeps all but the separator's",
       Digest({MailmanPost(1, "x\n\n\n"), MailmanPost(2, "y\n")}),
       Texts{MailmanPost(1, "x\n\n\n"), MailmanPost(2, "y\n")}},
      {"a rule in the masthead before the posts' hyphen line",
       Digest({MailmanPost(1, "x\n")}, kTrailer,
              "Masthead\n" + std::string(40, '-') + "\n\nno header here\n" + std::string(70, '-') +
                  "\n\n"),
       Texts{MailmanPost(1, "x\n")}},
  });
}

TEST(FindRfc1153Posts, TheProducersTrailersAndSeparatorsInAnyLanguage) {
  const std::string post1 = UnnumberedPost(1, "x\n");
  const std::string post2 = UnnumberedPost(2, "y\n");
  // ISO-2022-JP "以上: L まとめ読み, 12 巻, 3 号", as a Japanese Mailman list ends its digest;
  // the asterisks count its bytes in EUC-JP, not these.
  const std::string japaneseTrailer =
      "\x1b$B0J>e\x1b(B: L \x1b$B$^$H$aFI$_\x1b(B, 12 \x1b$B4,\x1b(B, 3 \x1b$B9f\x1b(B\n" +
      std::string(41, '*') + "\n";
  // It ends right after the hyphen line, so each case decides whether an empty line comes before
  // the first post: the first Sympa case adds one, the second does not.
  const std::string sympaPreamble = "Table of contents:\n\n* one\n* two\n\n" + std::string(70, '-') + "\n";
  // The words of the end line are free; what counts is a row of asterisks next to it, under it or,
  // as Sympa writes it, over it. The row's length is free too, from 5 to 45 here. In the second
  // Sympa case no empty line stands before or after the separators, and the posts must still end
  // at their own last line. The Majordomo 2 rule is 30 characters long, but its leading space
  // keeps it from being a separator.
  ExpectAll({
      {"Mailman in Japanese", Digest({MailmanPost(1, "x\n"), MailmanPost(2, "y\n")}, japaneseTrailer),
       Texts{MailmanPost(1, "x\n"), MailmanPost(2, "y\n")}},
      {"Mailman in German", Digest({MailmanPost(1, "x\n")}, "Ende L Nachrichtensammlung, Band 1, Eintrag 2\n*****\n"),
       Texts{MailmanPost(1, "x\n")}},
      {"a trailer in any words", Digest({post1}, "End of story\n*****\n"), Texts{post1}},
      {"a trailer line that begins with a space", Digest({post1}, " End of Test Digest\n*****\n"),
       Texts{post1}},
      {"Sympa: no empty line after the separators, asterisks before the end line",
       sympaPreamble + "\n" + post1 + "\n" + kSeparator + "\n" + post2 + "\n" + kSeparator + "\n" +
           std::string(45, '*') + "\n\nEnd of L Digest 21 Dec 2026\n",
       Texts{post1, post2}},
      {"Sympa in Japanese, the end line under the asterisks in any words",
       sympaPreamble + post1 + kSeparator + "\n" + post2 + kSeparator + "\n" + std::string(45, '*') +
           "\n\nL - \x1b$B$^$H$aFI$_=*$o$j\x1b(B\n",
       Texts{post1, post2}},
      {"ezmlm-idx: no empty line after the 70 hyphens, the first post kept",
       "Topics (messages 1 through 2)\n\n" + std::string(70, '-') + "\n" + post1 + "\n" + kSeparator +
           "\n\n" + post2 + "\n" + kSeparator + "\n\nEnd of L Digest\n" + std::string(35, '*') + "\n",
       Texts{post1, post2}},
      {"fml: its masthead and trailer",
       Digest({post1, post2}, "End of (elena ML) Digest V1 Issue #3\n*****\n",
              "(elena ML) DIGEST\tMon, 21 Dec 2026\tVolume 1: Issue 3\n\nToday's Topics:\n\n" +
                  std::string(70, '-') + "\n\n"),
       Texts{post1, post2}},
      {"Majordomo 2: a body rule written as a space and 29 hyphens",
       Digest({UnnumberedPost(1, " " + std::string(29, '-') + "\n"), post2},
              "End of L Digest V1 #3\n**********\n"),
       Texts{UnnumberedPost(1, " " + std::string(29, '-') + "\n"), post2}},
  });
}

TEST(FindRfc1153Posts, LookAlikeSeparatorsInPostsStayInThem) {
  const std::string lookAlike = kSeparator + "\n\nnot a header\n";
  // This one goes a step further than the text above: a real field and an empty line follow the
  // hyphens, so only the missing From field and number tell it from a post.
  const std::string headerLike = kSeparator + "\n\nNote: a header-like line\n\ntext\n";
  // Numbering decides how a pasted message is read. After "Message: 1" only a section numbered 2
  // starts a new post, so one with just a From field, or one numbered 3, stays in the first post,
  // even when nothing but the footer follows. Without numbers the same paste cannot be told from a
  // post: the last case gives two, and the first ends at "a\n" because the empty line before the
  // hyphens goes with the separator.
  ExpectAll({
      {"30 hyphens and an empty line, then text",
       Digest({MailmanPost(1, "a\n\n" + lookAlike), MailmanPost(2, lookAlike)}),
       Texts{MailmanPost(1, "a\n\n" + lookAlike), MailmanPost(2, lookAlike)}},
      {"then a header block without From, before another post",
       Digest({MailmanPost(1, "a\n\n" + headerLike), MailmanPost(2, "b\n")}),
       Texts{MailmanPost(1, "a\n\n" + headerLike), MailmanPost(2, "b\n")}},
      {"30 hyphens without the empty line",
       Digest({MailmanPost(1, kSeparator + "\nFrom: x@example.org\n\ny\n")}),
       Texts{MailmanPost(1, kSeparator + "\nFrom: x@example.org\n\ny\n")}},
      {"29 and 31 hyphens",
       Digest({MailmanPost(1, std::string(29, '-') + "\n\nFrom: x\n\n" + std::string(31, '-') +
                                  "\n\nFrom: y\n\n")}),
       Texts{MailmanPost(1, std::string(29, '-') + "\n\nFrom: x\n\n" + std::string(31, '-') +
                                "\n\nFrom: y\n\n")}},
      {"a pasted message in a numbered post stays in it",
       Digest({MailmanPost(1, "a\n\n" + kSeparator + "\n\nFrom: x@example.org\n\npasted\n"),
               MailmanPost(2, "b\n")}),
       Texts{MailmanPost(1, "a\n\n" + kSeparator + "\n\nFrom: x@example.org\n\npasted\n"),
             MailmanPost(2, "b\n")}},
      {"and so does one numbered out of turn",
       Digest({MailmanPost(1, "a\n\n" + kSeparator + "\n\nMessage: 3\nFrom: x\n\npasted\n"),
               MailmanPost(2, "b\n")}),
       Texts{MailmanPost(1, "a\n\n" + kSeparator + "\n\nMessage: 3\nFrom: x\n\npasted\n"),
             MailmanPost(2, "b\n")}},
      {"a pasted message at the end of the last numbered post stays in it",
       Digest(
           {MailmanPost(1, "a\n\n" + kSeparator + "\n\nFrom: x@example.org\n\npasted\n"), kFooter}),
       Texts{MailmanPost(1, "a\n\n" + kSeparator + "\n\nFrom: x@example.org\n\npasted\n")}},
      {"without numbering, a pasted message with a From field is a post of its own",
       Digest(
           {"From: a@example.org\n\na\n\n" + kSeparator + "\n\nFrom: x@example.org\n\npasted\n"}),
       Texts{"From: a@example.org\n\na\n", "From: x@example.org\n\npasted\n"}},
  });
}

TEST(FindRfc1153Posts, NumberedPostsNeedNoFromField) {
  // The field name may be in either case and the number may have spaces or tabs around it:
  // "message:\t2" follows "Message:  1 " as number 2. The posts still come back with these lines
  // as written.
  ExpectAll({
      {"Message: 1 and 2 without From",
       Digest({"Message: 1\nSubject: a\n\nx\n", "Message: 2\nSubject: b\n\ny\n", kFooter}),
       Texts{"Message: 1\nSubject: a\n\nx\n", "Message: 2\nSubject: b\n\ny\n"}},
      {"number with white space around it",
       Digest({"Message:  1 \nFrom: a\n\nx\n", "message:\t2\nFrom: b\n\ny\n"}),
       Texts{"Message:  1 \nFrom: a\n\nx\n", "message:\t2\nFrom: b\n\ny\n"}},
  });
}

TEST(FindRfc1153Posts, DashStuffingIsToldByTheLinesThatBeginWithADash) {
  // Stuffing puts "- " before a line that begins with a dash, so a stuffed line begins with "- -".
  // One line such as "- item" or "-- " shows that the digest was not stuffed, and it speaks for
  // all posts: the "-- " in the second post outweighs the "- - item" in the first. A dash inside a
  // line, as in "x - y", says nothing, and without a line that begins with a dash the answer is
  // false.
  ExpectAll({
      {"only stuffed lines", Digest({UnnumberedPost(1, "- -- \n- - item\n- -\n")}),
       Texts{UnnumberedPost(1, "- -- \n- - item\n- -\n")}, true},
      {"a bullet that no stuffing makes", Digest({UnnumberedPost(1, "- -- \n- item\n")}),
       Texts{UnnumberedPost(1, "- -- \n- item\n")}, false},
      {"an unstuffed signature",
       Digest({UnnumberedPost(1, "- - item\n"), UnnumberedPost(2, "-- \n")}),
       Texts{UnnumberedPost(1, "- - item\n"), UnnumberedPost(2, "-- \n")}, false},
      {"no dashes at all", Digest({UnnumberedPost(1, "x - y\n")}),
       Texts{UnnumberedPost(1, "x - y\n")}, false},
      {"Mailman's numbered posts are never stuffed, whatever their lines",
       Digest({MailmanPost(1, "- -- \n- - item\n- -\n")}),
       Texts{MailmanPost(1, "- -- \n- - item\n- -\n")}, false},
  });
}

TEST(FindRfc1153Posts, FmlsNoteBeforeTheArticlesIsNoPost) {
  const std::string masthead =
      "(L ML) DIGEST\tMon, 21 Dec 2026 19:15:56 +0900\tVolume 1: Issue 3\n";
  // The leading line feed makes an empty line after the masthead line, and the hyphen line at the
  // end opens the sections.
  const std::string rest = "\nToday's Topics:\n\t[L:00001] one\n" + std::string(70, '-') + "\n\n";
  // `extra` lands among the header fields, before the empty line, so it must be empty or whole
  // lines, each with its line feed.
  const auto note = [](const std::string& subject, const std::string& extra) {
    return "From: l-admin@example.jp\nSubject: " + subject + "\n" + extra +
           "\nArticles 1-2 of the L mailing list.\n";
  };
  const std::string fmlNote = note("(L ML) Digest V1 #3", "");
  const std::string article1 =
      "From: a@example.jp\nSubject: [L:00001] one\nX-Mail-Count: 00001\nMessage-ID: <1@x>\n\none\n";
  const std::string article2 =
      "From: b@example.jp\nSubject: [L:00002] two\nX-Mail-Count: 00002\nMessage-ID: <2@x>\n\ntwo\n";
  const std::string trailer = "End of (L ML) Digest V1 Issue #3\n*****\n";
  // Only the masthead's first line and the sections vary between cases; the topics and the trailer
  // stay the same.
  const auto fml = [&](const std::string& top, const Texts& sections) {
    return Digest(sections, trailer, top + rest);
  };
  const std::string withId = note("(L ML) Digest V1 #3", "Message-ID: <note@x>\n");
  const std::string otherIssue = note("(L ML) Digest V1 #4", "");
  const std::string noteAlone = note("(L ML) Digest V1 #3", "");
  // The note is dropped only when everything agrees: it is the first section, it has no
  // Message-ID, and its Subject's "V1 #3" matches "Volume 1: Issue 3" in a masthead with DIGEST in
  // capitals. Each later case breaks one of these and gets the section back as a post, since
  // dropping a real post would lose mail. In the last case the note is all there is, and with it
  // gone no post is left to make a digest.
  ExpectAll({
      {"fml's masthead and its note: the note is no post",
       fml(masthead, {fmlNote, article1, article2}), Texts{article1, article2}},
      {"the note with a Message-ID: a post", fml(masthead, {withId, article1}),
       Texts{withId, article1}},
      {"the note's Subject of another issue: a post", fml(masthead, {otherIssue, article1}),
       Texts{otherIssue, article1}},
      {"no fml masthead: the same section is a post",
       fml("(L ML) digest\tMon, 21 Dec 2026\tVolume 1: Issue 3\n", {fmlNote, article1}),
       Texts{fmlNote, article1}},
      {"a masthead without its numbers: the section is a post",
       fml("(L ML) DIGEST\tMon, 21 Dec 2026\tVolume one: Issue 3\n", {fmlNote, article1}),
       Texts{fmlNote, article1}},
      {"the note only in a later section: a post", fml(masthead, {article1, fmlNote}),
       Texts{article1, fmlNote}},
      {"the note and no article: no digest", fml(masthead, {noteAlone}), std::nullopt},
  });
}

TEST(FindRfc1153Posts, WithoutItsEvidenceATextIsNoDigest) {
  const std::string post = MailmanPost(1, "x\n");
  std::string noEmptyLineBeforeTrailer = Digest({post});
  // Takes one of the two line feeds between the last separator and "End of", so that the trailer
  // follows the hyphens directly.
  noEmptyLineBeforeTrailer.erase(noEmptyLineBeforeTrailer.find("\n\nEnd of"), 1);
  std::string quoted;
  // Puts "> " before each line, empty ones included: "a\n\nb\n" becomes "> a\n> \n> b\n". The text
  // has to end in a line feed, as the trailer does; otherwise find would give npos, `at` would
  // wrap to 0 and the loop would never end.
  for (std::size_t at = 0; at < Digest({post}).size();) {
    const std::size_t lineFeed = Digest({post}).find('\n', at);
    quoted += "> " + Digest({post}).substr(at, lineFeed + 1 - at);
    at = lineFeed + 1;
  }
  // Nearly every case takes away or spoils one thing a digest needs: the opening hyphen line, a
  // post with a complete header, the 30-hyphen separator, the empty line before the trailer, or an
  // end line with asterisks that closes the text. In the case of the header without its empty
  // line, Digest() does add one after "body", but that line is no field, so the header is still
  // not complete.
  ExpectAll({
      {"no trailer", Digest({post}, ""), std::nullopt},
      {"text after the trailer", Digest({post}, kTrailer + "Thanks!\n"), std::nullopt},
      {"no asterisks line", Digest({post}, "End of Test Digest, Vol 1, Issue 1\n"), std::nullopt},
      {"asterisks with no line over them", Digest({post}, "*****\n"), std::nullopt},
      {"asterisks between the separator and text that is more than one line",
       Digest({post}, "*****\n\nEnd of Test Digest\nThanks!\n"), std::nullopt},
      {"an end line with neither asterisks under it nor over it",
       Digest({post}, "End of Test Digest\n\nEnd\n"), std::nullopt},
      {"no empty line before the trailer", noEmptyLineBeforeTrailer, std::nullopt},
      {"no separator before the trailer",
       kMasthead + std::string(70, '-') + "\n\n" + post + "\n" + kTrailer, std::nullopt},
      {"31 hyphens before the trailer",
       kMasthead + std::string(70, '-') + "\n\n" + post + "\n" + std::string(31, '-') + "\n\n" +
           kTrailer,
       std::nullopt},
      {"no hyphen line before the posts", Digest({post}, kTrailer, kMasthead), std::nullopt},
      {"a post header without an empty line after it",
       Digest({"From: a@example.org\nSubject: s\nbody\n"}), std::nullopt},
      {"no From field in any section", Digest({"Subject: s\n\nbody\n"}), std::nullopt},
      {"only the footer", Digest({kFooter}), std::nullopt},
      {"a digest quoted in a reply", quoted, std::nullopt},
      {"a message with rules and a signature under asterisks, but no post",
       "Hello,\n\n" + std::string(70, '-') + "\n\nAgenda: the meeting\nnot a header\n\n" + kSeparator +
           "\n\nTaro\n*****\n",
       std::nullopt},
      {"a rule, then a post's header quoted without its empty line",
       std::string(70, '-') + "\n\nFrom: a@example.org\nSubject: s\n" + kSeparator +
           "\n\nTaro\n*****\n",
       std::nullopt},
      {"the trailer alone", kSeparator + "\n\n" + kTrailer, std::nullopt},
      {"empty", "", std::nullopt},
  });
}

}  // namespace
