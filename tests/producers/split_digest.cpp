// Splits one digest file with the MIME, RFC 1153 and RFC 934 layouts, tried in that order,
// and writes each post to OUTDIR/001.eml, 002.eml, ... The file is read as the stand-in host
// reads it (bare LF made CR LF) and cut at its first empty line as the split driver cuts it.
// Prints the layout and the number of posts; exit status 1 when no layout fits.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "digest/mime_digest.h"
#include "digest/rfc1153_digest.h"
#include "digest/rfc934_digest.h"
#include "digest/text_digest.h"
#include "digest/transfer_decoding.h"

namespace {

struct Split {
  const char* layout = nullptr;
  std::vector<std::string> posts;
};

Split SplitMessage(std::string_view header, std::string_view body) {
  Split split;
  if (const auto messages = FindMimeDigestPosts(header, body)) {
    split.layout = "MIME digest";
    split.posts.assign(messages->begin(), messages->end());
    return split;
  }
  const std::optional<TextDigestBody> text = ReadTextDigestBody(header, body);
  if (!text) return split;
  std::optional<TextDigestPosts> found = FindRfc1153Posts(text->Text());
  split.layout = "RFC 1153 digest";
  if (!found) {
    found = FindRfc934Posts(text->Text());
    split.layout = "RFC 934 encapsulation";
  }
  if (!found) {
    split.layout = nullptr;
    return split;
  }
  for (std::string_view post : found->posts) {
    split.posts.push_back(AssembleTextPost(post, found->dashStuffed, *text));
  }
  return split;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIGEST OUTDIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 2;
  }
  const std::string text = WithCrLfLineEnds(std::string(std::istreambuf_iterator<char>(in), {}));
  const std::size_t headerEnd = text.find("\r\n\r\n");
  const std::string_view whole = text;
  const Split split = headerEnd == std::string::npos ? Split{}
                                                     : SplitMessage(whole.substr(0, headerEnd + 2),
                                                                    whole.substr(headerEnd + 4));
  if (split.layout == nullptr) {
    std::printf("%s: not a digest\n", argv[1]);
    return 1;
  }
  const std::filesystem::path outdir = argv[2];
  std::filesystem::create_directories(outdir);
  for (std::size_t i = 0; i < split.posts.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03zu.eml", i + 1);
    std::ofstream(outdir / name, std::ios::binary) << split.posts[i];
  }
  std::printf("%s: %s, %zu posts\n", argv[1], split.layout, split.posts.size());
  return 0;
}
