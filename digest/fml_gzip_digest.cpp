/*
 * Recognises a digest whose body carries a uuencoded gzip file: the body is decoded and inflated,
 * and the plain digest's finder then cuts the posts from the inflated text, which found must own
 * before the search.
 */
#include "digest/fml_gzip_digest.h"

#include <utility>

#include "digest/fml_mbox_digest.h"
#include "digest/found_posts.h"
#include "digest/gzip_inflate.h"
#include "digest/transfer_decoding.h"
#include "digest/uuencoding.h"

namespace {

// Dividing first keeps the product from overflowing: the multiplication is reached only when its
// result is at most kLargestInflatedDigest.
std::size_t InflationLimit(std::size_t compressedSize) {
  if (compressedSize > kLargestInflatedDigest / kLargestInflationRatio) {
    return kLargestInflatedDigest;
  }
  return compressedSize * kLargestInflationRatio;
}

bool IsFmlGzipDigest(std::string_view header, std::string_view body,
                     const DetectionSettings& /*settings*/, FoundPosts& found) {
  std::optional<TextDigestBody> text = ReadTextDigestBody(header, body);
  if (!text) return false;
  std::optional<std::string> inflated = InflatedDigestText(text->Text());
  if (!inflated) return false;
  // Moved into place first: the posts are views into the inflated text where it lies.
  found.text = std::move(*text);
  found.text.decoded = std::move(*inflated);
  found.text.wasDecoded = true;
  const std::optional<TextDigestPosts> posts = FindFmlMboxPosts(found.text.Text());
  // found.text is already overwritten here, so a false return does not leave found as it was.
  if (!posts) return false;
  found.posts = posts->posts;
  return true;
}

}  // namespace

std::optional<std::string> InflatedDigestText(std::string_view body) {
  const std::optional<std::string> compressed = DecodeUuencodedFile(body);
  if (!compressed) return std::nullopt;
  const std::optional<std::string> inflated =
      InflateGzip(*compressed, InflationLimit(compressed->size()));
  // A NUL would pass for the end wherever text is read up to its first NUL.
  if (!inflated || inflated->find('\0') != std::string::npos) return std::nullopt;
  return WithCrLfLineEnds(*inflated);
}

const DigestLayout kFmlGzipLayout = FoundPostsLayout("fml compressed digest", IsFmlGzipDigest);
