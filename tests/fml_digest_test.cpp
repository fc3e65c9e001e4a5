// fml's digests ("matome okuri") in each of its forms: the plain one of whole articles after
// From lines, the RFC 934 one without a closing boundary, the MIME one, and the default one,
// the plain text gzip-compressed and uuencoded.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digest/layouts/fml_gzip_digest.h"
#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/memory_budget.h"
#include "digest/layouts/rfc934_digest.h"
#include "digest/mail/gzip_inflate.h"
#include "digest/mail/uuencoding.h"
#include "tests/recording_output.h"
#include "tests/text_fixtures.h"
#include "tests/text_layout_cases.h"

namespace {

using Texts = std::vector<std::string>;

const std::string kMaintainer = "elena-admin@example.org";
const std::string kDate = "Mon, 21 Dec 2026 19:15:56 +0900";
// Sender and RFC 822 date together mark the start of an article. The body of kArticle1 has one
// line with another sender and one that is a plain sentence, and neither may split it.
const std::string kFromLine = "From " + kMaintainer + " " + kDate + "\n";

// Articles as an fml list delivers them, with its own fields and its numbered Subject tag.
const std::string kArticle1 =
    "From: Anne <anne@example.org>\nSubject: [elena:00123] one\nDate: Mon, 21 Dec 2026 10:00:00 "
    "+0900\nMessage-ID: <1@example.org>\nX-ML-Name: elena\nX-Mail-Count: 00123\n\nbody one\n"
    "From someone@example.net Mon, 21 Dec 2026 19:15:56 +0900\nFrom the meeting on, we agree.\n";
// Its signature line "-- " begins with a dash, so RFC 934 stuffing changes this article, as it
// does the next one; kArticle1 has no such line and stays the same when stuffed.
const std::string kArticle2 =
    "From: Bob <bob@example.org>\nSubject: [elena:00124] two\nMessage-ID: <2@example.org>\n"
    "X-ML-Name: elena\nX-Mail-Count: 00124\nMIME-Version: 1.0\nContent-Type: text/plain; "
    "charset=ISO-2022-JP\n\n\x1b$B$\"\x1b(B\n-- \nBob\n";
const std::string kArticle3 =
    "From: Carol <carol@example.org>\nSubject: [elena:00125] three\nX-Mail-Count: 00125\n\n"
    "- a dash line\n";

// The plain digest's text: each article after the maintainer's From line.
std::string MboxText(const Texts& articles) {
  std::string text;
  // Nothing stands between an article's last line and the next From line, so an empty line found
  // there belongs to the article.
  for (const std::string& article : articles) text += kFromLine + article;
  return text;
}

// `article` with "- " in front of each line that begins with "-", as RFC 934 stuffs it.
std::string Stuffed(const std::string& article) {
  std::string stuffed;
  // The first byte counts as the start of a line too.
  bool lineStart = true;
  for (const char byte : article) {
    if (lineStart && byte == '-') stuffed += "- ";
    stuffed += byte;
    // Goes by the article's own byte and not by the dash put in: "- a" becomes "- - a", and "-- "
    // becomes "- -- ".
    lineStart = byte == '\n';
  }
  return stuffed;
}

// The RFC 934 digest's text, each article stuffed, and no closing boundary.
std::string Rfc934Text(const Texts& articles) {
  std::string text;
  for (const std::string& article : articles) {
    // The line feed in front belongs to the boundary: the articles expected from this text end
    // without that empty line.
    text += "\n------- Forwarded Message\n\n" + Stuffed(article);
  }
  return text;
}

std::string Gzip(const std::string& data) {
  z_stream stream{};
  // 15 is zlib's largest window and the 16 added to it asks for a gzip header and trailer in place
  // of zlib's own. The check is an EXPECT because ASSERT cannot be used in a function that returns
  // a value.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Asked after the init, so that the bound covers the gzip wrapper; with that much room a single
  // deflate() call reaches the end of the stream.
  std::string compressed(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts off the unused rest of the bound, which would otherwise count as bytes after the stream.
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  return compressed;
}

// uuencoded as fml writes it: 45 bytes a line, "`" for the value 0, a line of no bytes and
// "end" after the data.
std::string Uuencode(const std::string& data) {
  // Takes 0 to 63. A count of 3 gives "#" and a full line's 45 gives "M".
  const auto character = [](unsigned value) {
    return value == 0 ? '`' : static_cast<char>(' ' + value);
  };
  std::string encoded = "begin 600 matome.gz\n";
  for (std::size_t line = 0; line < data.size(); line += 45) {
    const std::string bytes = data.substr(line, 45);
    // The count is of real bytes, which lets a decoder drop the padding of the last group.
    encoded += character(static_cast<unsigned>(bytes.size()));
    for (std::size_t group = 0; group < bytes.size(); group += 3) {
      unsigned bits = 0;
      for (std::size_t at = group; at < group + 3; ++at) {
        // Bytes missing from the last group count as 0, so a group is written as four characters
        // whatever it holds.
        bits = bits << 8 | (at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u);
      }
      // Highest six bits first. "Cat" is 0x436174, which splits into 16, 54, 5 and 52 and is
      // written "0V%T".
      for (int shift = 18; shift >= 0; shift -= 6) encoded += character((bits >> shift) & 0x3F);
    }
    encoded += '\n';
  }
  return encoded + "`\nend\n";
}

// The Subject alone marks a message as a digest. With it, a body that cannot be read is reported
// as damaged; without it, as no digest.
const std::string kDigestHeader =
    "From: elena-admin@example.org\nTo: elena@example.org\nSubject: Digest Articles 123-125 "
    "(1/1) (elena ML)\nX-ML-Name: elena\n";

// This form of date is what tells fml's From lines from those of an mbox, whose asctime dates have
// no comma and no zone. The day name and the seconds may be left out, but the zone may not, and
// after it only a comment in parentheses is allowed.
TEST(IsRfc822Date, TheDatesOfFmlsFromLines) {
  const struct {
    const char* name;
    const char* date;
    bool isDate;
  } cases[] = {
      {"fml's own", "Mon, 21 Dec 2026 19:15:56 +0900", true},
      {"no day name, no seconds", "1 Dec 2026 19:15 -0500", true},
      {"two-digit year and a zone name", "Fri, 01 Jan 99 00:00:00 GMT", true},
      {"a comment after the zone", "Mon, 21 Dec 2026 19:15:56 +0900 (JST)", true},
      {"no space after the comma", "Mon,21 Dec 2026 19:15:56 +0900", true},
      {"asctime, as an mbox writes it", "Mon Dec 21 19:15:56 2026", false},
      {"no zone", "Mon, 21 Dec 2026 19:15:56", false},
      {"a short zone", "Mon, 21 Dec 2026 19:15:56 +09", false},
      {"no month", "Mon, 21 Foo 2026 19:15:56 +0900", false},
      {"a three-digit year", "Mon, 21 Dec 202 19:15:56 +0900", false},
      {"words after the zone", "Mon, 21 Dec 2026 19:15:56 +0900 and more", false},
      {"a day name without its comma", "Mon 21 Dec 2026 19:15:56 +0900", false},
      {"a sentence", "the meeting on Monday", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRfc822Date(c.date), c.isDate) << c.name;
  }
}

// A From line in the text starts a new article only if it has the maintainer's address, an RFC 822
// date and a header after it. Three rows take away one of these at a time and expect the line to
// stay in the article. The very first line must be such a From line, with a From field in the
// header below it; otherwise the text is no digest at all.
TEST(FindFmlMboxPosts, EachArticleAfterTheMaintainersFromLine) {
  const std::string otherSender = "From bob@example.org " + kDate + "\n";
  const std::string asctimeLine = "From " + kMaintainer + " Mon Dec 21 19:15:56 2026\n";
  ExpectTextPosts(
      FindFmlMboxPosts,
      {
          {"three articles, their From lines in the body left as they are",
           MboxText({kArticle1, kArticle2, kArticle3}), Texts{kArticle1, kArticle2, kArticle3}},
          {"one article", MboxText({kArticle2}), Texts{kArticle2}},
          {"another sender's From line before a header is the article's",
           MboxText({kArticle1 + otherSender + kArticle3}),
           Texts{kArticle1 + otherSender + kArticle3}},
          {"the maintainer's From line with an asctime date is the article's",
           MboxText({kArticle1 + asctimeLine + kArticle3}),
           Texts{kArticle1 + asctimeLine + kArticle3}},
          {"the maintainer's From line with no header after it is the article's",
           MboxText({kArticle1 + kFromLine + "not a header\n"}),
           Texts{kArticle1 + kFromLine + "not a header\n"}},
          {"an empty line before the next From line stays with the article",
           MboxText({kArticle1 + "\n", kArticle3}), Texts{kArticle1 + "\n", kArticle3}},
          {"text before the first From line (an mbox pasted into a message)",
           "Here it is:\n\n" + MboxText({kArticle1, kArticle3}), std::nullopt},
          {"an mbox's asctime From lines", asctimeLine + kArticle1 + asctimeLine + kArticle3,
           std::nullopt},
          {"no header after the first From line", kFromLine + "\nbody\n", std::nullopt},
          {"a header without From after it", kFromLine + "Subject: s\n\nbody\n", std::nullopt},
          {"a From field, not a From line, first", kArticle1, std::nullopt},
          {"empty", "", std::nullopt},
      });
}

// With no closing boundary the last article runs to the end of the text, which a single forwarded
// message left open would do as well; hence one article alone is refused. A last section that does
// not read as an article is dropped and takes the place of the closing boundary. In the nmh row
// the second boundary differs from the first, so what follows it is not taken for an article,
// though it starts with a header.
TEST(FindRfc934Posts, FmlsDigestWithoutAClosingBoundary) {
  // The finder gives the articles as they stand in the text, still stuffed; the stuffing is gone
  // only in what is stored, as the test of the whole split shows.
  const std::string stuffed2 = Stuffed(kArticle2);
  const std::string stuffed3 = Stuffed(kArticle3);
  // Guards the fixture: without a line that begins with a dash, the rows would say nothing about
  // stuffing.
  ASSERT_NE(stuffed3, kArticle3);
  ExpectTextPosts(
      FindRfc934Posts,
      {
          {"three articles, the last up to the end", Rfc934Text({kArticle1, kArticle2, kArticle3}),
           Texts{kArticle1, stuffed2, stuffed3}, true},
          {"two articles, the last with no line end",
           Rfc934Text({kArticle1, "From: x@example.org\n\nlast"}),
           Texts{kArticle1, "From: x@example.org\n\nlast"}, true},
          {"a single forwarded message left open is a forward",
           "Look at this.\n" + Rfc934Text({kArticle1}), std::nullopt},
          {"an open last section without a From field closes the encapsulation",
           Rfc934Text({kArticle1, kArticle2, "Subject: no sender\n\ntext\n"}),
           Texts{kArticle1, stuffed2}, true},
          {"an open last section that is no header closes it",
           Rfc934Text({kArticle1, "just text\n"}), Texts{kArticle1}, true},
          {"nmh's boundaries, which differ, keep their closing one",
           "------- Forwarded Messages\n\n" + kArticle1 +
               "\n------- End of Forwarded Messages\n\n" + kArticle3,
           Texts{kArticle1}, true},
      });
}

// One wrong line refuses the whole block, and both the line of no bytes and "end" have to be
// there, since without them the file may have been cut. The byte 0xA0 is a trap: less 0x20 it is
// 0x80, whose low six bits are 0, so a decoder that only masks would take it for a count of no
// bytes.
TEST(DecodeUuencodedFile, StrictlyWholeBlocks) {
  const std::string quickLines =
      "M5&AE('%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R('1H92!L87IY(&1O9RX@\n*,#$R,S0U-C<X.0``\n";
  // 55 bytes: a full line of 45, "M", and one of 10, "*". The last group holds a single byte, so
  // the data ends in two padding characters.
  const std::string quick = "The quick brown fox jumps over the lazy dog. 0123456789";
  const struct {
    const char* name;
    std::string text;
    // An empty string is a file of no bytes, decoded well; none is a refusal.
    std::optional<std::string> file;
  } cases[] = {
      {"one line", "begin 644 cat.txt\n#0V%T\n`\nend\n", "Cat"},
      {"two lines, text around the block",
       "Hello,\n\nbegin 600 matome.gz\n" + quickLines + "`\nend\n\nBye\n", quick},
      {"CR LF line ends", "begin 600 q\r\n#0V%T\r\n`\r\nend\r\n", "Cat"},
      {"a space or an empty line for no bytes", "begin 644 a\n#0V%T\n \nend\n", "Cat"},
      {"the empty line of a lost trailing space", "begin 644 a\n#0V%T\n\nend\n", "Cat"},
      {"an empty file", "begin 644 empty\n`\nend\n", ""},
      {"the first of two blocks", "begin 644 a\n#0V%T\n`\nend\nbegin 644 b\n#1&]G\n`\nend\n",
       "Cat"},
      {"no begin line", "#0V%T\n`\nend\n", std::nullopt},
      {"a begin line without a name", "begin 644\n#0V%T\n`\nend\n", std::nullopt},
      {"a mode that is not octal", "begin 6a4 cat\n#0V%T\n`\nend\n", std::nullopt},
      {"a line cut short", "begin 644 cat\n#0V%\n`\nend\n", std::nullopt},
      {"a line too long", "begin 644 cat\n#0V%TT\n`\nend\n", std::nullopt},
      {"a character outside the alphabet", "begin 644 cat\n#0v%T\n`\nend\n", std::nullopt},
      {"a byte outside the alphabet for no bytes", "begin 644 cat\n#0V%T\n\xa0\nend\n",
       std::nullopt},
      {"a count of no bytes with characters after it", "begin 644 cat\n#0V%T\n`0V%T\nend\n",
       std::nullopt},
      {"no end line", "begin 644 cat\n#0V%T\n`\n", std::nullopt},
      {"cut before the line of no bytes", "begin 644 cat\n#0V%T\n", std::nullopt},
      {"something else for the end line", "begin 644 cat\n#0V%T\n`\nEND\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeUuencodedFile(c.text), c.file) << c.name;
  }
}

// What InflateGzip() hands its taker, joined, and how the stream ended.
struct Inflated {
  GzipStream stream;
  std::string data;
  // Lets a test compare the ending and the data in one step.
  bool operator==(const Inflated&) const = default;
};

// The default limit is never reached, so the taker accepts what comes up to the end of the stream.
Inflated InflateAll(std::string_view compressed, std::size_t stopAfter = SIZE_MAX) {
  Inflated inflated{GzipStream::kCorrupt, {}};
  inflated.stream = InflateGzip(compressed, [&](std::string_view piece) {
    inflated.data += piece;
    // The piece that goes over the limit is kept; only the pieces after it are refused.
    return inflated.data.size() <= stopAfter;
  });
  return inflated;
}

TEST(InflateGzip, OnlyWholeStreams) {
  const std::string text = "From: a@example.org\n\n" + std::string(100000, 'x') + "\n";
  const std::string gzip = Gzip(text);
  std::string corrupt = gzip;
  // XOR with a value other than 0 is sure to change the byte.
  corrupt[gzip.size() / 2] = static_cast<char>(corrupt[gzip.size() / 2] ^ 0x55);
  const struct {
    const char* name;
    std::string compressed;
    GzipStream stream;
  } cases[] = {
      {"cut short", gzip.substr(0, gzip.size() - 4), GzipStream::kCorrupt},
      {"a corrupt byte", corrupt, GzipStream::kCorrupt},
      {"bytes after the stream", gzip + "garbage", GzipStream::kCorrupt},
      {"plain text", text, GzipStream::kCorrupt},
      {"empty", "", GzipStream::kCorrupt},
  };
  EXPECT_EQ(InflateAll(gzip), (Inflated{GzipStream::kWhole, text})) << "a whole stream";
  for (const auto& c : cases) {
    // Looks at the ending only, because pieces may have been handed over before the fault was met.
    EXPECT_EQ(InflateAll(c.compressed).stream, c.stream) << c.name;
  }
  // A limit of 1 makes the taker refuse as soon as it holds two bytes.
  const Inflated stopped = InflateAll(gzip, 1);
  EXPECT_EQ(stopped.stream, GzipStream::kStopped) << "a taker that stops";
  EXPECT_LT(stopped.data.size(), text.size()) << "pieces after the stop";
}

// A gzip file of `opening`, then `incompressible` bytes of letters that repeat no run
// deflate could point back to (so that the file is no smaller than a text's would be), then
// `lineFeeds` line feeds: made a piece at a time, so that no test holds the text it inflates to.
std::string GzipBomb(const std::string& opening, std::size_t incompressible,
                     std::size_t lineFeeds) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string compressed;
  const auto deflatePiece = [&](const std::string& piece, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    // A full output buffer means that deflate() may have more to give, so it is called again; the
    // input of a piece is used up once some room is left over.
    do {
      std::array<Bytef, 1 << 16> out;
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  deflatePiece(opening, Z_NO_FLUSH);
  std::string letters;
  // A fixed start, so the file is the same in each run.
  unsigned state = 12345;
  for (std::size_t at = 0; at < incompressible; ++at) {
    state = state * 1103515245u + 12345u;
    // The upper bits are used because the low ones of such a generator repeat after a few steps.
    // Unsigned overflow in the line above wraps, as the sequence needs.
    letters += static_cast<char>('a' + (state >> 16) % 26);
  }
  deflatePiece(letters, Z_NO_FLUSH);
  const std::string piece(std::size_t{1} << 20, '\n');
  // Takes off what was written, not a whole piece, so that `left` ends at exactly 0 and cannot
  // wrap around.
  for (std::size_t left = lineFeeds; left > 0; left -= std::min(left, piece.size())) {
    deflatePiece(piece.substr(0, std::min(left, piece.size())), Z_NO_FLUSH);
  }
  // An empty last piece that only finishes the stream; without it the trailer would be missing and
  // the file would count as corrupt.
  deflatePiece("", Z_FINISH);
  deflateEnd(&stream);
  return compressed;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(InflatedDigestText, RefusesWhatNoDigestInflatesTo) {
  // 64 MiB of one byte compress to some 64 KiB: a thousand times more, far beyond any text.
  const std::string bomb = Uuencode(Gzip(std::string(std::size_t{64} << 20, 'a')));
  EXPECT_FALSE(InflatedDigestText(bomb)) << "a zip bomb";
  // The NUL is the only difference from the text accepted next, so it must be the reason for the
  // refusal.
  EXPECT_FALSE(InflatedDigestText(Uuencode(Gzip(MboxText({kArticle1}) + '\0'))))
      << "a text with a NUL";
  EXPECT_EQ(InflatedDigestText(Uuencode(Gzip(MboxText({kArticle1})))), Crlf(MboxText({kArticle1})))
      << "a digest's text, with CR LF line ends";
  // Its CR LF line ends make the line feeds twice as many bytes: past the budget.
  const std::string lineFeedBomb = Uuencode(GzipBomb("", 4 * kMiB, kSplitMemoryBudget / 2));
  EXPECT_FALSE(InflatedDigestText(lineFeedBomb)) << "line feeds beyond the budget";
  // With CR LF line ends this comes to about half the budget, so it is not the size that refuses
  // it. It has no incompressible letters, which leaves the file tiny beside its text.
  const std::string fmlBomb = Uuencode(GzipBomb(MboxText({kArticle1}), 0, kSplitMemoryBudget / 4));
  EXPECT_FALSE(InflatedDigestText(fmlBomb)) << "fml's text beyond the ratio of any text";
}

// fml's digests that would take more than the split's memory budget: the inflated text, and
// the copy of its largest article made to store it, counted together.
TEST(FmlDigests, BeyondTheMemoryBudgetNothingIsStored) {
  // Ends inside the third article, so the letters and line feeds added to it make that last
  // article the largest. In the second case they come to half the budget and 4 MiB once the line
  // ends are CR LF: the text fits, but the same amount again for the article's copy goes past the
  // budget.
  const std::string opening = MboxText({kArticle1, kArticle2}) + kFromLine + kArticle3;
  const struct {
    const char* name;
    std::string compressed;
  } cases[] = {
      {"a text beyond the budget once its line ends are CR LF",
       GzipBomb(opening, 4 * kMiB, kSplitMemoryBudget / 2 + kMiB)},
      {"a text within the budget, but not with its last article's copy",
       GzipBomb(opening, 4 * kMiB, kSplitMemoryBudget / 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(Crlf(kDigestHeader + "\n" + Uuencode(c.compressed)));
    // Not even the two small articles in front may be stored: a digest is stored whole or not at
    // all.
    EXPECT_TRUE(output.stores.empty());
    EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{DigestTooLargeOutcome()});
  }
}

// The same three articles must come out of each form, so stuffing, compression and MIME boundaries
// may leave no trace in them. Line ends that are CR LF already may not be doubled. The last two
// rows have bodies much like those of a digest but no digest Subject, and must be left alone
// without being called damaged.
TEST(FmlDigests, EachFormSplitsIntoItsArticles) {
  const std::string mboxText = MboxText({kArticle1, kArticle2, kArticle3});
  // Changed before it is uuencoded, so the block itself decodes well and the fault is found only
  // on inflating.
  std::string corruptGzip = Gzip(mboxText);
  corruptGzip[corruptGzip.size() / 2] =
      static_cast<char>(corruptGzip[corruptGzip.size() / 2] ^ 0x55);
  const struct {
    const char* name;
    std::string message;   // LF line ends, made CR LF
    Texts stores;          // none: not a digest, or a damaged one
    bool damaged = false;  // a digest by its Subject that no layout reads
  } cases[] = {
      {"u: whole articles, byte for byte",
       kDigestHeader + "\n" + mboxText,
       {kArticle1, kArticle2, kArticle3}},
      {"b: unstuffed, the last article kept",
       kDigestHeader + "\n" + Rfc934Text({kArticle1, kArticle2, kArticle3}),
       {kArticle1, kArticle2, kArticle3}},
      {"mp: one message/rfc822 part each",
       kDigestHeader +
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"fml\"\n\n"
           "--fml\nContent-Type: message/rfc822\n\n" +
           kArticle1 + "\n--fml\nContent-Type: message/rfc822\n\n" + kArticle2 +
           "\n--fml\nContent-Type: message/rfc822\n\n" + kArticle3 + "\n--fml--\n",
       {kArticle1, kArticle2, kArticle3}},
      {"gz: the plain digest inflated",
       kDigestHeader + "\n" + Uuencode(Gzip(mboxText)),
       {kArticle1, kArticle2, kArticle3}},
      {"gz with text around the block",
       kDigestHeader + "\nThis digest is compressed.\n\n" + Uuencode(Gzip(mboxText)) +
           "\n-- \nfml\n",
       {kArticle1, kArticle2, kArticle3}},
      {"gz of a text with CR LF line ends already",
       kDigestHeader + "\n" + Uuencode(Gzip(Crlf(mboxText))),
       {kArticle1, kArticle2, kArticle3}},
      {"gz, a corrupt stream: a damaged digest",
       kDigestHeader + "\n" + Uuencode(corruptGzip),
       {},
       true},
      {"gz of a text that is no digest: a damaged digest",
       kDigestHeader + "\n" + Uuencode(Gzip("hello\n")),
       {},
       true},
      {"an mbox pasted into a message body: no digest",
       "From: a@example.org\nSubject: my mail\n\nMy folder:\n\nFrom a@example.org " + kDate + "\n" +
           kArticle1 + "\nFrom a@example.org " + kDate + "\n" + kArticle3,
       {}},
      {"one forwarded message left open: no digest",
       "From: a@example.org\nSubject: fwd\n\nSee below.\n" + Rfc934Text({kArticle1}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(Crlf(c.message));
    Texts expected;
    // The split works on CR LF text, so the articles are expected with such line ends too.
    for (const std::string& store : c.stores) expected.push_back(Crlf(store));
    EXPECT_EQ(output.stores, expected);
    // `damaged` is asked first, because damaged rows have no stores either and would otherwise
    // expect the outcome for no digest.
    const RecordedOutcome outcome = c.damaged ? DamagedDigestOutcome()
                                    : c.stores.empty()
                                        ? NotADigestOutcome()
                                        : CountOutcome(static_cast<int>(c.stores.size()));
    // Compares the whole list, so a second outcome for the same message fails as well.
    EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{outcome});
  }
}

}  // namespace
