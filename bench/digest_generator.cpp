/*
 * Writes digest texts for benchmarks, in two layouts that differ in header, separator and post
 * format but share their body lines. Generate starts with the layout's header, adds numbered posts
 * until a predicate on the digest so far holds, and closes with the trailer; the two public digest
 * makers differ only in that predicate. The degenerate texts take another path: Repeat appends one
 * piece to an ordinary beginning until the size is reached, and no trailer follows.
 */
#include "bench/digest_generator.h"

#include <array>

#include "tessarune/build_settings.h"

namespace {

// Built at run time during static initialization, like the strings below, so the generators must
// not be called from another file's static initializers.
const std::string kListSeparator = std::string(72, '_') + "\r\n" + std::string(72, '_') + "\r\n";
const std::string kMailSeparator = "\r\n" + std::string(30, '-') + "\r\n\r\n";

// Addressed to the lists of the build's detection settings.
const std::string kListHeader =
    "From: palm-jp@" TESSARUNE_LIST_SERVICE_DOMAIN_B
    "\r\nTo: palm-jp@" TESSARUNE_LIST_SERVICE_DOMAIN_B
    "\r\nSubject: [palm-jp] Digest Number 128\r\n\r\nThere are many messages in this issue.\r\n";
const std::string kMailHeader =
    "From: palmware-ml-admin@ml.so-net.ne.jp\r\nTo: " TESSARUNE_MAILING_LIST_ADDRESS
    "\r\nSubject: Palmware-ML Digest, Vol 2 #57\r\n\r\nTopics of this issue\r\n";

// Shift-JIS lines: 皆さん、こんにちは。/ Graffiti の練習方法を教えてください。/ ...
const std::array<std::string, 4> kBodyLines = {
    "\x8a\x46\x82\xb3\x82\xf1\x81\x41\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x42"
    "\x8e\x52\x93\x63\x82\xc5\x82\xb7\x81\x42\r\n",
    "Graffiti \x82\xcc\x97\xfb\x8f\x4b\x95\xfb\x96\x40\x82\xf0\x8b\xb3\x82\xa6\x82\xc4"
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42 HotSync \x82\xe0\x82\xa8\x8a\xe8\x82\xa2\r\n",
    "> \x95\x74\x91\xae\x82\xcc Giraffe \x83\x51\x81\x5b\x83\x80\x82\xaa\x82\xa8\x82\xb7"
    "\x82\xb7\x82\xdf\x82\xc5\x82\xb7\x81\x42\r\n",
    "\r\n",
};

// The starting line rotates with n: post 1 begins at index 1, post 3 at the blank line, and post 5
// repeats post 1 except for its signature.
std::string Body(int n) {
  std::string body;
  // About 950 bytes of Shift-JIS text, a little different for each post.
  for (int line = 0; body.size() < 900; ++line) body += kBodyLines[(line + n) % kBodyLines.size()];
  return body + "--\r\nuser" + std::to_string(n) + "\r\n";
}

std::string ListPost(int n) {
  return kListSeparator + "\r\nMessage: " + std::to_string(n) +
         "\r\n   Date: Sun, 11 Mar 2001 10:15:02 +0900\r\n   From: user" + std::to_string(n) +
         " <user" + std::to_string(n) +
         "@example.jp>\r\nSubject: Re: Graffiti\r\n the practice\r\n\r\n" + Body(n);
}

std::string MailPost(int n) {
  return kMailSeparator + "Date: Tue, 13 Mar 2001 18:22:10 +0900\r\nFrom: user" +
         std::to_string(n) + " <user" + std::to_string(n) +
         "@example.jp>\r\nSubject: Re: dictionary\r\n\t(install)\r\nMessage-ID: <" +
         std::to_string(n) + "@example.jp>\r\n\r\n" + Body(n);
}

std::string Trailer(Layout layout) {
  return layout == Layout::kListService ? kListSeparator + "Terms of Service\r\n"
                                        : kMailSeparator + "End of Digest\r\n";
}

// The predicate is tested before each post, so one that holds at once gives a digest of header and
// trailer only. Stopping by size overshoots by up to one post plus the trailer.
template <typename Done>
GeneratedDigest Generate(Layout layout, Done done) {
  GeneratedDigest digest{layout == Layout::kListService ? kListHeader : kMailHeader, 0};
  while (!done(digest)) {
    const int n = ++digest.posts;
    digest.text += layout == Layout::kListService ? ListPost(n) : MailPost(n);
  }
  digest.text += Trailer(layout);
  return digest;
}

// Overshoots `size` by less than one piece, which the reserve allows for; a longer `start` comes
// back unchanged. The piece must not be empty, or the loop would not end.
std::string Repeat(const std::string& start, const std::string& piece, std::size_t size) {
  std::string text = start;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

}  // namespace

GeneratedDigest MakeDigest(Layout layout, std::size_t size) {
  return Generate(layout, [size](const GeneratedDigest& d) { return d.text.size() >= size; });
}

GeneratedDigest MakeDigestOfPosts(Layout layout, int posts) {
  return Generate(layout, [posts](const GeneratedDigest& d) { return d.posts >= posts; });
}

std::string MakeAdversarialDigest(Adversary adversary, std::size_t size) {
  switch (adversary) {
    // The pieces hold no line end, so the filler forms a single line of megabytes.
    case Adversary::kUnderscores:
      return Repeat(kListHeader + ListPost(1), std::string(4096, '_'), size);
    case Adversary::kHyphens:
      return Repeat(kMailHeader + MailPost(1), std::string(4096, '-'), size);
    case Adversary::kSeparators:
      return Repeat(kListHeader + ListPost(1), kListSeparator + kMailSeparator, size);
    case Adversary::kNoColonLines:
      return Repeat(kListHeader + kListSeparator + "Message: 1\r\n",
                    "a header line without its colon\r\n", size);
  }
  return {};
}
