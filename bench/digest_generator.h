// Generated digests for the benchmarks: posts of about 1 KB with realistic headers and
// Shift-JIS bodies, in either layout, or degenerate texts built to be slow.
#pragma once

#include <cstddef>
#include <string>

enum class Layout { kListService, kMailingList };

// A digest of about `size` bytes (CR LF line ends), and how many posts it holds.
struct GeneratedDigest {
  std::string text;
  int posts;
};
GeneratedDigest MakeDigest(Layout layout, std::size_t size);

// A digest of exactly `posts` posts.
GeneratedDigest MakeDigestOfPosts(Layout layout, int posts);

enum class Adversary {
  kUnderscores,   // one post whose body is only underscores
  kHyphens,       // one post whose body is only hyphens
  kSeparators,    // nothing but separators, both layouts' in turn
  kNoColonLines,  // one post whose header lines have no colon
};
std::string MakeAdversarialDigest(Adversary adversary, std::size_t size);
