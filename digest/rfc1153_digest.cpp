#include "digest/rfc1153_digest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "digest/content_type.h"
#include "digest/encoded_words.h"
#include "digest/found_posts.h"
#include "digest/mailman_numbering.h"
#include "digest/message_header.h"
#include "digest/text_lines.h"

namespace {

constexpr std::size_t kSeparatorHyphens = 30;

bool IsRunOf(std::string_view line, char byte) {
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [byte](char c) { return c == byte; });
}

bool IsSeparatorLine(std::string_view line) {
  return line.size() == kSeparatorHyphens && IsRunOf(line, '-');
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

// Where the separator in front of the trailer starts, when the text ends with a trailer:
// a line (in the list's language: "End of L Digest ...", "以上: L まとめ読み ...") over a
// line of asterisks, after an empty line after the separator; or, as Sympa ends, a line of
// asterisks after the separator, then the end line. The asterisks need not match the line's
// length, which the producer counts in bytes of another charset.
std::optional<std::size_t> FinalSeparator(std::string_view text) {
  const std::optional<TextLine> last = LastFullLineBefore(text, text.size());
  if (!last || last->start == 0) return std::nullopt;
  std::optional<TextLine> separator;
  if (IsRunOf(last->content, '*')) {
    const TextLine trailer = LineEndingAt(text, last->start);
    if (trailer.content.empty() || trailer.start == 0 ||
        !LineEndingAt(text, trailer.start).content.empty()) {
      return std::nullopt;
    }
    separator = LastFullLineBefore(text, trailer.start);
  } else {
    const std::optional<TextLine> asterisks = LastFullLineBefore(text, last->start);
    if (!asterisks || !IsRunOf(asterisks->content, '*')) return std::nullopt;
    separator = LastFullLineBefore(text, asterisks->start);
  }
  if (!separator || !IsSeparatorLine(separator->content)) return std::nullopt;
  return separator->start;
}

// A section of the digest: from a post's header block to the next separator.
struct Section {
  std::size_t separator;  // where the separator line in front of it starts
  std::size_t start;      // its header block
  bool hasFrom;
};

// The section that a hyphen line at `line` starts: a header block that ends at an empty
// line, all before `limit`, after an empty line or (as Sympa and ezmlm-idx write) directly.
std::optional<Section> SectionAfter(std::string_view text, const TextLine& line,
                                    std::size_t limit) {
  if (line.next >= limit) return std::nullopt;
  const TextLine after = LineAt(text, line.next);
  const std::size_t start = after.content.empty() ? after.next : line.next;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, limit);
  if (!block || !block->endsAtEmptyLine) return std::nullopt;
  return Section{line.start, start, block->hasFrom};
}

// True when the section begins with Mailman's "Message: n" field.
bool IsNumbered(std::string_view text, const Section& section, std::size_t n) {
  return IsMailmanNumberLine(LineAt(text, section.start).content, n);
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

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The Subject fml gives the pseudo-post it puts before the articles of its RFC 1153 digest,
// read from its masthead, the digest text's first line "NAME DIGEST<TAB>date<TAB>Volume N:
// Issue M" (NAME as the list calls itself, "(L ML)"): "NAME Digest VN #M". None when the
// text does not begin with that masthead.
std::optional<std::string> FmlPreambleSubject(std::string_view text) {
  constexpr std::string_view kDigestWord = " DIGEST\t";
  constexpr std::string_view kVolume = "\tVolume ";
  constexpr std::string_view kIssue = ": Issue ";
  const std::string_view masthead = LineAt(text, 0).content;
  const std::size_t nameEnd = masthead.find(kDigestWord);
  const std::size_t volumeAt = masthead.rfind(kVolume);
  if (nameEnd == 0 || nameEnd == std::string_view::npos || volumeAt == std::string_view::npos ||
      volumeAt <= nameEnd + kDigestWord.size()) {
    return std::nullopt;
  }
  const std::string_view numbers = masthead.substr(volumeAt + kVolume.size());
  const std::size_t issueAt = numbers.find(kIssue);
  if (issueAt == std::string_view::npos) return std::nullopt;
  const std::string_view volume = numbers.substr(0, issueAt);
  const std::string_view issue = numbers.substr(issueAt + kIssue.size());
  if (!IsDigits(volume) || !IsDigits(issue)) return std::nullopt;
  return std::string(masthead.substr(0, nameEnd)) + " Digest V" + std::string(volume) + " #" +
         std::string(issue);
}

// fml's RFC 1153 digest starts with a pseudo-post of its own, a note from the list's admin
// address on which articles follow, before the articles themselves. It is told by fml's
// marks together: the text begins with fml's masthead, and the first section has no
// Message-ID and the Subject fml makes from that masthead. An article always has a
// Message-ID, so no article of this or any other digest is taken for it.
bool IsFmlPreamble(std::string_view text, const Section& first, std::size_t limit) {
  const std::optional<std::string> subject = FmlPreambleSubject(text);
  if (!subject) return false;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, first.start, limit);
  if (!block) return false;
  const std::string_view header = text.substr(first.start, block->end - first.start);
  return !FieldValue(header, "Message-ID") && FieldValue(header, "Subject") == *subject;
}

}  // namespace

std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text) {
  const std::optional<std::size_t> finalSeparator = FinalSeparator(text);
  if (!finalSeparator) return std::nullopt;
  const std::optional<Section> first = FirstPost(text, *finalSeparator);
  if (!first) return std::nullopt;

  const Sections sections = PostSections(text, *first, *finalSeparator);
  TextDigestPosts found;
  const std::size_t firstPost = IsFmlPreamble(text, *first, *finalSeparator) ? 1 : 0;
  if (firstPost == sections.posts.size()) return std::nullopt;
  for (std::size_t i = firstPost; i < sections.posts.size(); ++i) {
    const std::size_t next = i + 1 < sections.posts.size()
                                 ? sections.posts[i + 1].separator
                                 : sections.footerSeparator.value_or(*finalSeparator);
    const std::size_t end = PostEndBefore(text, next);
    found.posts.push_back(text.substr(sections.posts[i].start, end - sections.posts[i].start));
  }
  found.numbered = IsNumbered(text, *first, 1);
  found.dashStuffed = !found.numbered && LooksDashStuffed(found.posts);
  return found;
}

namespace {

enum class Rfc1153Kind { kMailman, kPlain, kDashStuffed };

Rfc1153Kind KindOf(const TextDigestPosts& posts) {
  if (posts.numbered) return Rfc1153Kind::kMailman;
  return posts.dashStuffed ? Rfc1153Kind::kDashStuffed : Rfc1153Kind::kPlain;
}

template <Rfc1153Kind kind>
bool IsRfc1153DigestOf(std::string_view header, std::string_view body,
                       const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestPosts> posts = ReadTextPosts(header, body, FindRfc1153Posts, found);
  if (!posts || KindOf(*posts) != kind) return false;
  found.posts = posts->posts;
  return true;
}

// The header without Mailman's "Message: N" line, which numbers the post in the digest
// and is no field of the post.
std::string_view WithoutNumberLine(std::string_view post) {
  const TextLine first = LineAt(post, 0);
  return IsMailmanNumberField(first.content) ? post.substr(first.next) : post;
}

// Mailman flattens every post into text in the digest's charset, header values decoded
// into it too, but keeps the post's own Content-Type (multipart/mixed with its boundary,
// another charset) above it: the post is labelled as the text it now is.
void StoreFlattenedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  const std::string_view charset = PostCharset(post, found.Text().charset);
  work.Put(WithEncodedHeaderValues(WithPlainTextMimeFields(WithoutNumberLine(post), charset),
                                   charset, HeaderValues::kDecoded));
}

// The digests that copy each post as it was sent (ezmlm-idx, fml, Sympa, Majordomo,
// Ecartis, nmh) keep its own MIME fields, unless the digest was decoded, which leaves the
// text in the digest's charset; a post that names no type of its own is text in that
// charset, where the digest names one. Header values they decoded into it are encoded again.
std::string StoredCopiedPost(std::string_view post, const FoundPosts& found) {
  const TextDigestBody& text = found.Text();
  const std::string_view charset = PostCharset(post, text.charset);
  const bool untypedInCharset = !EqualsIgnoringCase(charset, kDefaultCharset) &&
                                !ContentTypeField(SplitAtEmptyLine(post).header);
  const bool relabel = text.wasDecoded || untypedInCharset;
  return WithEncodedHeaderValues(
      relabel ? WithPlainTextMimeFields(post, charset) : std::string(post), charset,
      HeaderValues::kAsSent);
}

void StoreCopiedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  work.Put(StoredCopiedPost(post, found));
}

void StoreStuffedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  work.Put(StoredCopiedPost(UnstuffDashes(post), found));
}

}  // namespace

const DigestLayout kMailmanPlainDigestLayout = FoundPostsLayout(
    "Mailman plain digest", IsRfc1153DigestOf<Rfc1153Kind::kMailman>, StoreFlattenedPost);
const DigestLayout kRfc1153Layout = FoundPostsLayout(
    "RFC 1153 digest", IsRfc1153DigestOf<Rfc1153Kind::kPlain>, StoreCopiedPost);
const DigestLayout kDashStuffedRfc1153Layout =
    FoundPostsLayout("RFC 1153 digest, dash-stuffed", IsRfc1153DigestOf<Rfc1153Kind::kDashStuffed>,
                     StoreStuffedPost);
