#include "digest/rfc934_digest.h"

#include <optional>
#include <string>

#include "digest/found_posts.h"
#include "digest/text_lines.h"

namespace {

bool IsBoundaryLine(std::string_view line) {
  return line.starts_with('-') && !line.starts_with("- ");
}

// A boundary that says what it is, as forwarders label where the forwarded messages begin
// and end ("------- Forwarded Message", "------- End of Forwarded Message"): text after its
// hyphens. A rule of hyphens and a "-- " signature line say nothing.
bool IsLabelledBoundary(std::string_view line) {
  const std::size_t label = line.find_first_not_of('-');
  return label != std::string_view::npos &&
         line.find_first_not_of(" \t", label) != std::string_view::npos;
}

// The message between the boundary line that ends at `sectionStart` and the next one at
// `sectionEnd`, if the section holds one.
std::optional<std::string_view> EncapsulatedMessage(std::string_view text, std::size_t sectionStart,
                                                    std::size_t sectionEnd) {
  if (sectionStart >= sectionEnd || !LineAt(text, sectionStart).content.empty()) {
    return std::nullopt;
  }
  const std::size_t start = LineAt(text, sectionStart).next;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, sectionEnd);
  if (!block || !block->hasFrom) return std::nullopt;
  const std::size_t end = PostEndBefore(text, sectionEnd);
  return text.substr(start, end - start);
}

}  // namespace

std::optional<TextDigestPosts> FindRfc934Posts(std::string_view text) {
  TextDigestPosts found;
  found.dashStuffed = true;
  std::optional<TextLine> boundary;  // the last boundary line passed
  std::string_view closing;          // the boundary line after the last message
  for (std::size_t at = 0; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (!IsBoundaryLine(line.content)) continue;
    if (boundary) {
      if (auto message = EncapsulatedMessage(text, boundary->next, line.start)) {
        if (found.posts.empty() && !IsLabelledBoundary(boundary->content)) return std::nullopt;
        found.posts.push_back(*message);
        closing = line.content;
      } else if (!found.posts.empty()) {
        break;
      }
    }
    boundary = line;
  }
  if (found.posts.empty() || !IsLabelledBoundary(closing)) return std::nullopt;
  return found;
}

namespace {

bool IsRfc934Encapsulation(std::string_view header, std::string_view body,
                           const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestPosts> posts = ReadTextPosts(header, body, FindRfc934Posts, found);
  if (!posts) return false;
  found.posts = posts->posts;
  return true;
}

// Unstuffed; and labelled as text in the digest's charset where the digest had to be
// decoded, since a post's own fields no longer tell how its text was sent.
void StoreEncapsulatedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  const std::string unstuffed = UnstuffDashes(post);
  const TextDigestBody& text = found.Text();
  work.Put(text.wasDecoded ? WithPlainTextMimeFields(unstuffed, text.charset) : unstuffed);
}

}  // namespace

const DigestLayout kRfc934Layout = FoundPostsLayout("RFC 934 encapsulation", IsRfc934Encapsulation,
                                                  StoreEncapsulatedPost);
