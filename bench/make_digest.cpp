// make_digest list-service|mailing-list POSTS: writes a generated digest of POSTS posts,
// CR LF line ends, to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/digest_generator.h"

int main(int argc, char** argv) {
  const std::string layout = argc == 3 ? argv[1] : "";
  const int posts = argc == 3 ? std::atoi(argv[2]) : 0;
  if ((layout != "list-service" && layout != "mailing-list") || posts <= 0) {
    std::fprintf(stderr, "usage: make_digest list-service|mailing-list POSTS\n");
    return 2;
  }
  const GeneratedDigest digest = MakeDigestOfPosts(
      layout == "list-service" ? Layout::kListService : Layout::kMailingList, posts);
  return std::fwrite(digest.text.data(), 1, digest.text.size(), stdout) == digest.text.size() ? 0
                                                                                              : 1;
}
