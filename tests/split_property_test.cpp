// Generated well-formed digests of both layouts must split back into exactly the posts that
// were put in, bodies byte-identical.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

// Each draw advances random_, so adding or moving one changes what a seed yields from there on.
// mt19937 gives the same numbers everywhere, but the distribution may map them differently in
// another standard library, and the digest of a seed then differs too.
class DigestGenerator {
 public:
  explicit DigestGenerator(unsigned seed) : random_(seed) {}

  // Both ends are included, so the upper bound for an array index is the length less one: 14 for
  // the 15 pieces in Words.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Text without line ends that never begins with white space: ASCII words, colons, short
  // runs of underscores or hyphens, and Shift-JIS characters (kanji, kana, full-width forms).
  std::string Words(int count) {
    // Two pieces can meet without a space, so "Date" and ":" may form "Date:" inside a body. Some
    // characters end in an ASCII byte, as \x83\x4a does in J, which a split that looks at single
    // bytes must not take for text of its own.
    static const char* const kPieces[] = {"abc",
                                          "Re:",
                                          "x-y",
                                          "[tag]",
                                          "12",
                                          "____",
                                          "-----",
                                          ":",
                                          "M",
                                          "Date",
                                          "\x8a\xbf\x8e\x9a",
                                          "\x82\xa9\x82\xc8",
                                          "\x83\x4a\x83\x69",
                                          "\x81\x40",
                                          "\x82\x60"};
    std::string text = kPieces[Between(0, 14)];
    for (int i = 1; i < count; ++i) {
      if (!OneIn(4)) text += ' ';
      text += kPieces[Between(0, 14)];
    }
    return text;
  }

  std::string Body() {
    std::string body;
    const int lines = Between(0, 5);
    for (int i = 0; i < lines; ++i)
      body += (OneIn(3) ? std::string() : Words(Between(1, 8))) + "\r\n";
    if (OneIn(3)) body += Words(2);  // a last line that runs up to the separator
    return body;
  }

  struct Field {
    std::string written;   // as the digest has it, without the line end
    std::string expected;  // as the split message has it, line end included
  };

  // One header field; `fold` writes a continuation line in front of each later piece.
  Field MakeField(const std::string& name, const std::string& prefix, bool listService) {
    // Pieces abc and 12 under Subject may be written as "Subject:abc", CR LF, " 12" and are
    // expected as "Subject: abc12": unfolding drops the line end and the white space and puts
    // nothing in their place. `prefix` enters the expected form alone, as text the split has to
    // add.
    const int pieces = Between(1, 3);
    std::string written = name + (OneIn(3) ? ":" : ": ");
    std::string expected = name + ": " + prefix;
    for (int i = 0; i < pieces; ++i) {
      const std::string piece = Words(Between(1, 3));
      if (i > 0) written += "\r\n" + (listService ? std::string(" ") : FoldingSpace());
      written += piece;
      expected += piece;
    }
    return {written, expected + "\r\n"};
  }

  std::string FoldingSpace() {
    static const char* const kSpaces[] = {" ", "\t", "  ", "\t ", "   "};
    return kSpaces[Between(0, 4)];
  }

  // A later field is indented by nothing, by tabs or by at least two spaces, but not by one space,
  // because that is how MakeField writes a continuation in this layout. The first field has
  // nothing to continue, so one space is possible there.
  std::string ListIndentation(bool first) {
    static const char* const kFirst[] = {"", " ", "   ", "\t", "\r\n   "};
    static const char* const kLater[] = {"", "  ", "   ", "\t", "\t\t"};
    return first ? kFirst[Between(0, 4)] : kLater[Between(0, 4)];
  }

  std::string FieldName() {
    static const char* const kNames[] = {"Date", "From", "Subject", "Reply-To", "X-Mailer"};
    return kNames[Between(0, 4)];
  }

 private:
  std::mt19937 random_;
};

struct Digest {
  std::string text;
  std::vector<std::string> posts;
};

// The tag stands in the digest's header and in the expected Subject fields, but not in the written
// ones. A count of 0 gives a digest without posts.
Digest MakeListServiceDigest(DigestGenerator& gen) {
  const std::string tag = "[\x83\x4a\x83\x69-list" + std::to_string(gen.Between(0, 999)) + "]";
  Digest digest{ListDigestHeader(tag) + "There are messages in this issue.\r\n\r\n", {}};
  const int count = gen.Between(0, 12);
  for (int n = 1; n <= count; ++n) {
    digest.text += ListSeparator() + (gen.OneIn(2) ? "\r\n" : "") +
                   "Message: " + std::to_string(n) + (gen.OneIn(3) ? " (from a member)" : "") +
                   "\r\n";
    std::string expected;
    const int fields = gen.Between(1, 5);
    for (int f = 0; f < fields; ++f) {
      const std::string name = gen.FieldName();
      const auto field = gen.MakeField(name, name == "Subject" ? tag + " " : "", true);
      digest.text += gen.ListIndentation(f == 0) + field.written + "\r\n";
      expected += field.expected;
    }
    const std::string body = gen.Body();
    digest.text += "\r\n" + body;
    digest.posts.push_back(expected + "\r\n" + body);
  }
  // The closing separator and its text must not become a post. They are left out one time in four,
  // so the last post also has to end where the text does.
  if (count > 0 && !gen.OneIn(4)) digest.text += ListSeparator() + "Terms of Service\r\n";
  return digest;
}

Digest MakeMailingListDigest(DigestGenerator& gen) {
  Digest digest{MailDigestHeader() + "Topics:\r\n  1. something\r\n", {}};
  const int count = gen.Between(0, 12);
  for (int n = 1; n <= count; ++n) {
    digest.text += MailSeparator();
    std::string expected;
    const int fields = gen.Between(0, 4);
    // Starts at -1 to put a Date field first, which gives one to five fields; the later ones take
    // random names, Date among them.
    for (int f = -1; f < fields; ++f) {
      const auto field = gen.MakeField(f < 0 ? "Date" : gen.FieldName(), "", false);
      // The Date: line that starts a message is written with its space.
      const std::string written = f < 0 && field.written[4] == ':' && field.written[5] != ' '
                                      ? "Date: " + field.written.substr(5)
                                      : field.written;
      digest.text += written + "\r\n";
      expected += field.expected;
    }
    const std::string body = gen.Body();
    digest.text += "\r\n" + body;
    digest.posts.push_back(expected + "\r\n" + body);
  }
  if (count > 0 && !gen.OneIn(4)) digest.text += MailSeparator() + "End of Digest\r\n";
  return digest;
}

// ASSERT leaves at the first seed that fails, and the trace names it. Comparing the whole vector
// checks number, order and bytes of the posts at once. Seeds can draw zero posts, so SplitOutcome
// has to supply the outcome for 0 as well.
void ExpectRoundTrip(Digest (*make)(DigestGenerator&)) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DigestGenerator gen(seed);
    const Digest digest = make(gen);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(digest.text);
    ASSERT_EQ(output.stores, digest.posts);
    ASSERT_EQ(output.outcomes.size(), 1u);
    EXPECT_EQ(output.outcomes[0], SplitOutcome(static_cast<int>(digest.posts.size())));
  }
}

TEST(SplitProperty, ListServiceDigestsSplitIntoTheirPosts) {
  ExpectRoundTrip(MakeListServiceDigest);
}

TEST(SplitProperty, MailingListDigestsSplitIntoTheirPosts) {
  ExpectRoundTrip(MakeMailingListDigest);
}

}  // namespace
