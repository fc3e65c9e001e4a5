#include "digest/rfc934_digest.h"

#include "digest/text_lines.h"

namespace {

bool IsBoundaryLine(std::string_view line) {
  return line.starts_with('-') && !line.starts_with("- ");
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
  std::optional<std::size_t> sectionStart;  // the line after the last boundary
  for (std::size_t at = 0; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (!IsBoundaryLine(line.content)) continue;
    if (sectionStart) {
      if (auto message = EncapsulatedMessage(text, *sectionStart, line.start)) {
        found.posts.push_back(*message);
      }
    }
    sectionStart = line.next;
  }
  if (found.posts.empty()) return std::nullopt;
  return found;
}
