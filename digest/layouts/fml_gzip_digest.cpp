#include "digest/layouts/fml_gzip_digest.h"

#include <memory>
#include <utility>

#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/found_posts.h"
#include "digest/mail/gzip_inflate.h"
#include "digest/mail/transfer_decoding.h"
#include "digest/mail/uuencoding.h"

namespace {

std::size_t InflationLimit(std::size_t compressedSize) {
  if (compressedSize > kLargestInflatedDigest / kLargestInflationRatio) {
    return kLargestInflatedDigest;
  }
  return compressedSize * kLargestInflationRatio;
}

bool IsFmlGzipDigest(std::string_view header, std::string_view body,
                     const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestBody>& text = ReadTextBody(header, body, found);
  if (!text) return false;
  std::optional<std::string> inflated = InflatedDigestText(text->Text(), found.endMayBeLost);
  if (!inflated) return false;
  found.endMissing = found.endMayBeLost;
  // The inflated text is this row's own, not the body's reading the other rows share; moved
  // into place first, as the posts are views into it where it lies.
  auto own = std::make_shared<TextBodyReading>();
  own->read = true;
  own->text = TextDigestBody{.asSent = text->asSent,
                             .decoded = std::move(*inflated),
                             .wasDecoded = true,
                             .charset = text->charset};
  found.textBody = std::move(own);
  const std::optional<TextDigestPosts> posts = FindFmlMboxPosts(found.Text().Text());
  if (!posts) return false;
  found.posts = posts->posts;
  found.store = StorePostAsFound;
  found.lastPostCut = FmlDigestEndsInItsLastArticle(found.posts);
  return true;
}

}  // namespace

std::optional<std::string> InflatedDigestText(std::string_view body, bool endLineMayBeLost) {
  const std::optional<std::string> compressed =
      endLineMayBeLost ? DecodeUuencodedFileWithoutEndLine(body) : DecodeUuencodedFile(body);
  if (!compressed) return std::nullopt;
  const std::optional<std::string> inflated =
      InflateGzip(*compressed, InflationLimit(compressed->size()));
  if (!inflated || inflated->find('\0') != std::string::npos) return std::nullopt;
  return WithCrLfLineEnds(*inflated);
}

const DigestLayout kFmlGzipLayout = FoundPostsLayout("fml compressed digest", IsFmlGzipDigest);
