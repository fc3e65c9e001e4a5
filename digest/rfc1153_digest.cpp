#include "digest/rfc1153_digest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "digest/found_posts.h"
#include "digest/message_header.h"
#include "digest/text_lines.h"

namespace {

constexpr std::size_t kSeparatorHyphens = 30;
constexpr std::string_view kTrailerStart = "End of ";
constexpr std::string_view kDigestWord = "digest";
constexpr std::string_view kNumberField = "Message";

bool IsRunOf(std::string_view line, char byte) {
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [byte](char c) { return c == byte; });
}

bool IsSeparatorLine(std::string_view line) {
  return line.size() == kSeparatorHyphens && IsRunOf(line, '-');
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (EqualsIgnoringCase(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

// The line whose line end ends at `next` (> 0).
TextLine LineEndingAt(std::string_view text, std::size_t next) {
  std::size_t start = next - 1;  // on its LF, or on its last byte at the end of the text
  while (start > 0 && text[start - 1] != '\n') --start;
  return LineAt(text, start);
}

// The line before `end`, passing empty lines; none when only empty lines come before.
std::optional<TextLine> LastFullLineBefore(std::string_view text, std::size_t end) {
  while (end > 0) {
    const TextLine line = LineEndingAt(text, end);
    if (!line.content.empty()) return line;
    end = line.start;
  }
  return std::nullopt;
}

// Where the separator in front of the trailer starts, when the text ends with the trailer.
std::optional<std::size_t> FinalSeparator(std::string_view text) {
  const std::optional<TextLine> asterisks = LastFullLineBefore(text, text.size());
  if (!asterisks || !IsRunOf(asterisks->content, '*') || asterisks->start == 0) {
    return std::nullopt;
  }
  const TextLine trailer = LineEndingAt(text, asterisks->start);
  if (!trailer.content.starts_with(kTrailerStart) ||
      !ContainsIgnoringCase(trailer.content.substr(kTrailerStart.size()), kDigestWord)) {
    return std::nullopt;
  }
  if (trailer.start == 0 || !LineEndingAt(text, trailer.start).content.empty()) {
    return std::nullopt;
  }
  const std::optional<TextLine> separator = LastFullLineBefore(text, trailer.start);
  if (!separator || !IsSeparatorLine(separator->content)) return std::nullopt;
  return separator->start;
}

// A section of the digest: from a post's header block to the next separator.
struct Section {
  std::size_t separator;  // where the separator line in front of it starts
  std::size_t start;      // its header block
  bool hasFrom;
};

// The section that a hyphen line at `line` starts: an empty line, then a header block that
// ends at an empty line, all before `limit`.
std::optional<Section> SectionAfter(std::string_view text, const TextLine& line,
                                    std::size_t limit) {
  if (line.next >= limit || !LineAt(text, line.next).content.empty()) return std::nullopt;
  const std::size_t start = LineAt(text, line.next).next;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, limit);
  if (!block || !block->endsAtEmptyLine) return std::nullopt;
  return Section{line.start, start, block->hasFrom};
}

// True when the section begins with Mailman's "Message: n" field.
bool IsNumbered(std::string_view text, const Section& section, std::size_t n) {
  const std::string_view line = LineAt(text, section.start).content;
  if (!IsFieldLine(line) || !EqualsIgnoringCase(FieldName(line), kNumberField)) return false;
  std::string_view value = line.substr(kNumberField.size() + 1);
  while (value.starts_with(' ') || value.starts_with('\t')) value.remove_prefix(1);
  while (value.ends_with(' ') || value.ends_with('\t')) value.remove_suffix(1);
  return value == std::to_string(n);
}

// The first section with a From field, or numbered 1, after a line of at least 30 hyphens:
// the preamble ends there.
std::optional<Section> FirstPost(std::string_view text, std::size_t limit) {
  for (std::size_t at = 0; at < limit;) {
    const TextLine line = LineAt(text, at);
    if (line.content.size() >= kSeparatorHyphens && IsRunOf(line.content, '-')) {
      const std::optional<Section> section = SectionAfter(text, line, limit);
      if (section && (section->hasFrom || IsNumbered(text, *section, 1))) return section;
    }
    at = line.next;
  }
  return std::nullopt;
}

// The posts' sections, and where the footer's separator is, if the digest has one.
struct Sections {
  std::vector<Section> posts;
  std::optional<std::size_t> footerSeparator;
};

// Every post's section, from the first one on. Where the first post is numbered
// "Message: 1", as Mailman numbers them, a post starts only where the next number does, so
// that a rule and a pasted message in a post's text stay in it. Elsewhere a section with a
// From field starts a post. The last section, when it starts no post and has no From
// field, is the digest's footer.
Sections PostSections(std::string_view text, const Section& first, std::size_t limit) {
  const bool numbered = IsNumbered(text, first, 1);
  Sections sections{{first}, std::nullopt};
  std::optional<Section> sinceLastPost;  // the last section found after the last post
  for (std::size_t at = first.start; at < limit;) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (!IsSeparatorLine(line.content)) continue;
    const std::optional<Section> section = SectionAfter(text, line, limit);
    if (!section) continue;
    const bool startsPost =
        numbered ? IsNumbered(text, *section, sections.posts.size() + 1) : section->hasFrom;
    if (startsPost) {
      sections.posts.push_back(*section);
      sinceLastPost.reset();
    } else {
      sinceLastPost = section;
    }
  }
  if (sinceLastPost && !sinceLastPost->hasFrom) sections.footerSeparator = sinceLastPost->separator;
  return sections;
}

bool LooksDashStuffed(const std::vector<std::string_view>& posts) {
  bool anyDashLine = false;
  for (std::string_view post : posts) {
    for (std::size_t at = 0; at < post.size();) {
      const TextLine line = LineAt(post, at);
      if (line.content.starts_with('-')) {
        if (!line.content.starts_with("- -")) return false;
        anyDashLine = true;
      }
      at = line.next;
    }
  }
  return anyDashLine;
}

}  // namespace

std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text) {
  const std::optional<std::size_t> finalSeparator = FinalSeparator(text);
  if (!finalSeparator) return std::nullopt;
  const std::optional<Section> first = FirstPost(text, *finalSeparator);
  if (!first) return std::nullopt;

  const Sections sections = PostSections(text, *first, *finalSeparator);
  TextDigestPosts found;
  for (std::size_t i = 0; i < sections.posts.size(); ++i) {
    const std::size_t next = i + 1 < sections.posts.size()
                                 ? sections.posts[i + 1].separator
                                 : sections.footerSeparator.value_or(*finalSeparator);
    const std::size_t end = PostEndBefore(text, next);
    found.posts.push_back(text.substr(sections.posts[i].start, end - sections.posts[i].start));
  }
  found.dashStuffed = LooksDashStuffed(found.posts);
  return found;
}

namespace {

bool IsRfc1153Digest(std::string_view header, std::string_view body,
                     const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestPosts> posts = ReadTextPosts(header, body, FindRfc1153Posts, found);
  if (!posts) return false;
  found.posts = posts->posts;
  found.dashStuffed = posts->dashStuffed;
  // A digest that is not dash-stuffed is Mailman's plain digest or its kin, which turns
  // every post into text in the digest's charset but keeps the post's own Content-Type
  // (multipart/mixed with its boundary, another charset) above it.
  found.textFields = found.text.wasDecoded || !posts->dashStuffed;
  return true;
}

}  // namespace

const DigestLayout kRfc1153Layout = FoundPostsLayout("RFC 1153 digest", IsRfc1153Digest);
