#include "digest/layouts/fml_gzip_digest.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/found_posts.h"
#include "digest/layouts/memory_budget.h"
#include "digest/mail/gzip_inflate.h"
#include "digest/mail/transfer_decoding.h"
#include "digest/mail/uuencoding.h"

namespace {

// How much of the text's beginning is kept while its size is counted: enough for fml's
// From line and the first article's header, which tell whether it is fml's digest.
constexpr std::size_t kOpeningSize = 64 * 1024;

// The most a stream of `compressedSize` bytes may inflate to as text: beyond it, the text
// compresses as no mail text does.
std::size_t RatioLimit(std::size_t compressedSize) {
  if (compressedSize > SIZE_MAX / kLargestInflationRatio) return SIZE_MAX;
  return compressedSize * kLargestInflationRatio;
}

// The size of `piece` once each LF without a CR in front of it is CR LF; `previous` is the
// byte before the piece (or NUL at the text's start).
std::size_t CrLfSize(std::string_view piece, char previous) {
  std::size_t size = piece.size();
  for (const char byte : piece) {
    if (byte == '\n' && previous != '\r') ++size;
    previous = byte;
  }
  return size;
}

// Appends `piece` to `text` with CR LF line ends, as WithCrLfLineEnds() writes them.
void AppendWithCrLf(std::string_view piece, std::string& text) {
  for (std::size_t lineFeed; (lineFeed = piece.find('\n')) != std::string_view::npos;) {
    text += piece.substr(0, lineFeed);
    if (text.empty() || text.back() != '\r') text += '\r';
    text += '\n';
    piece.remove_prefix(lineFeed + 1);
  }
  text += piece;
}

// What inflating the stream once, keeping nothing but its opening, tells of its text.
struct CountedText {
  GzipStream stream = GzipStream::kCorrupt;
  std::size_t crLfSize = 0;
  bool holdsNul = false;
  std::string opening;  // as inflated, before its line ends are made CR LF
};

CountedText CountInflatedText(std::string_view compressed, std::size_t limit) {
  CountedText counted;
  char last = '\0';
  counted.stream = InflateGzip(compressed, [&](std::string_view piece) {
    if (piece.find('\0') != std::string_view::npos) {
      counted.holdsNul = true;
      return false;
    }
    counted.crLfSize += CrLfSize(piece, last);
    if (!piece.empty()) last = piece.back();
    counted.opening +=
        piece.substr(0, kOpeningSize - std::min(kOpeningSize, counted.opening.size()));
    return counted.crLfSize <= limit;
  });
  return counted;
}

// The size of the largest of `posts`: the split copies each post whole once more.
std::size_t LargestPost(const std::vector<std::string_view>& posts) {
  std::size_t largest = 0;
  for (const std::string_view post : posts) largest = std::max(largest, post.size());
  return largest;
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
  // The text and the copy of each post in turn, which the split makes to store it.
  if (found.Text().Text().size() + LargestPost(posts->posts) > kSplitMemoryBudget) {
    throw DigestTooLarge();
  }
  found.posts = posts->posts;
  found.store = StoreFmlArticle;
  found.lastPostCut = FmlDigestEndsInItsLastArticle(found.posts);
  return true;
}

}  // namespace

std::optional<std::string> InflatedDigestText(std::string_view body, bool endLineMayBeLost) {
  const std::optional<std::string> compressed =
      endLineMayBeLost ? DecodeUuencodedFileWithoutEndLine(body) : DecodeUuencodedFile(body);
  if (!compressed) return std::nullopt;
  // Inflated twice: once to learn the text's size without holding it, once into a text of
  // that size, so that no growing copy ever holds more than the text.
  const std::size_t ratioLimit = RatioLimit(compressed->size());
  const bool budgetBinds = kSplitMemoryBudget <= ratioLimit;
  const CountedText counted =
      CountInflatedText(*compressed, budgetBinds ? kSplitMemoryBudget : ratioLimit);
  if (counted.holdsNul || counted.stream == GzipStream::kCorrupt) return std::nullopt;
  if (counted.stream == GzipStream::kStopped) {
    // A text of mail beyond the budget may be a digest too large to split; one beyond the
    // ratio is none.
    if (budgetBinds && OpensAsFmlMboxText(WithCrLfLineEnds(counted.opening))) {
      throw DigestTooLarge();
    }
    return std::nullopt;
  }
  std::string text;
  text.reserve(counted.crLfSize);
  InflateGzip(*compressed, [&text](std::string_view piece) {
    AppendWithCrLf(piece, text);
    return true;
  });
  return text;
}

const DigestLayout kFmlGzipLayout = FoundPostsLayout("fml compressed digest", IsFmlGzipDigest);
