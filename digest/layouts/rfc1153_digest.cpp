#include "digest/layouts/rfc1153_digest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "digest/evidence/digest_contents.h"
#include "digest/layouts/found_posts.h"
#include "digest/mail/content_type.h"
#include "digest/mail/encoded_words.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"
#include "digest/producers/fml.h"
#include "digest/producers/mailman.h"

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

// The header block of a section, as text.
std::string_view SectionHeader(std::string_view text, const Section& section, std::size_t limit) {
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, section.start, limit);
  return text.substr(section.start, block ? block->end - section.start : 0);
}

// Whether a section may start a post: it is numbered where the digest numbers its posts,
// or else it has a From field.
bool MayStartPost(std::string_view text, const Section& section, bool numbered) {
  return numbered ? IsMailmanNumberField(LineAt(text, section.start).content) : section.hasFrom;
}

// Every section after a separator line from `first` on, `first` itself the first. With
// `anyRule`, a line of more than 30 hyphens separates too, as the one in front of the
// first post does: only the table of contents then tells a post from a post's text.
std::vector<Section> SectionsFrom(std::string_view text, const Section& first, std::size_t limit,
                                  bool anyRule) {
  std::vector<Section> sections{first};
  for (std::size_t at = first.start; at < limit;) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    const bool separates =
        anyRule ? line.content.size() >= kSeparatorHyphens && IsRunOf(line.content, '-')
                : IsSeparatorLine(line.content);
    if (!separates) continue;
    if (const std::optional<Section> section = SectionAfter(text, line, limit)) {
      sections.push_back(*section);
    }
  }
  return sections;
}

// The index of the first of `entries` from `from` on, within kEntryLookAhead, that names
// the section, or none.
std::optional<std::size_t> EntryNaming(const std::vector<ContentsEntry>& entries, std::size_t from,
                                       std::string_view sectionHeader) {
  const PostSubject subject = SubjectOf(sectionHeader);
  const std::size_t end = std::min(entries.size(), from + kEntryLookAhead);
  for (std::size_t entry = from; entry < end; ++entry) {
    if (EntryNames(entries[entry], subject)) return entry;
  }
  return std::nullopt;
}

// The sections without those of a copy of the digest pasted into one of its posts (their
// Message-IDs those of the digest's own posts again): they are that post's text.
std::vector<Section> WithoutPastedCopy(std::string_view text, std::vector<Section> sections,
                                       std::size_t limit) {
  std::vector<std::optional<std::string>> identities;
  std::vector<bool> afterContents;
  std::size_t previous = sections.front().start;
  for (const Section& section : sections) {
    identities.push_back(PostIdentity(SectionHeader(text, section, limit)));
    afterContents.push_back(
        !ContentsEntries(text.substr(previous, section.start - previous)).empty());
    previous = section.start;
  }
  if (const std::optional<PastedCopy> copy = PastedCopyOfDigest(identities, afterContents)) {
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(copy->first),
                   sections.begin() + static_cast<std::ptrdiff_t>(copy->end));
  }
  return sections;
}

// The posts' sections, and the section after the last of them (the footer, if it has no
// From field).
struct Sections {
  std::vector<Section> posts;
  std::optional<Section> sinceLastPost;  // the last section found after the last post
};

// The posts by their structure. Where the first post is numbered "Message: N", as Mailman
// numbers them, a post starts only where the next number does, so that a rule and a
// pasted message in a post's text stay in it. Elsewhere a section with a From field starts
// a post.
Sections StructuralPosts(std::string_view text, const std::vector<Section>& sections,
                         bool numbered) {
  Sections posts{{sections.front()}, std::nullopt};
  std::size_t number = MailmanNumberOf(LineAt(text, sections.front().start).content).value_or(0);
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const Section& section = sections[i];
    const bool startsPost = numbered ? IsNumbered(text, section, number + 1) : section.hasFrom;
    if (startsPost) {
      ++number;
      posts.posts.push_back(section);
      posts.sinceLastPost.reset();
    } else {
      posts.sinceLastPost = section;
    }
  }
  return posts;
}

// Whether the section starts a post of a digest whose table of contents lists `entries`,
// `awaited` the first that no post has been found for; moves `awaited` past the entry that
// names it. Where the digest numbers its posts, the entry of the section's number must
// name it; elsewhere the awaited entry or one after it (those between lost). A section
// past the last entry is a post the table does not list, and one that is the post before
// it again is a post present twice; any other is the text of the post it stands in (a
// digest pasted into it, or a separator it quotes).
bool StartsListedPost(std::string_view text, const Section& section, bool numbered,
                      std::string_view header, std::string_view previousHeader,
                      std::size_t postsSoFar, const std::vector<ContentsEntry>& entries,
                      std::size_t& awaited) {
  if (!MayStartPost(text, section, numbered)) return false;
  if (header == previousHeader) return true;
  if (numbered) {
    const std::optional<std::size_t> number = MailmanNumberOf(LineAt(text, section.start).content);
    if (!number || *number <= awaited) return false;
    if (*number > entries.size()) return *number == postsSoFar + 1;
    if (!EntryNamesPost(entries[*number - 1], header)) return false;
    awaited = *number;
    return true;
  }
  if (const std::optional<std::size_t> entry = EntryNaming(entries, awaited, header)) {
    awaited = *entry + 1;
    return true;
  }
  return awaited == entries.size();
}

// The posts as the table of contents lists them.
Sections ListedPosts(std::string_view text, const std::vector<Section>& sections, bool numbered,
                     std::size_t limit, const std::vector<ContentsEntry>& entries) {
  Sections posts{{sections.front()}, std::nullopt};
  const std::optional<std::size_t> firstEntry =
      EntryNaming(entries, 0, SectionHeader(text, sections.front(), limit));
  std::size_t awaited = firstEntry && *firstEntry == 0 ? 1 : 0;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const Section& section = sections[i];
    if (StartsListedPost(text, section, numbered, SectionHeader(text, section, limit),
                         SectionHeader(text, posts.posts.back(), limit), posts.posts.size(),
                         entries, awaited)) {
      posts.posts.push_back(section);
      posts.sinceLastPost.reset();
    } else {
      posts.sinceLastPost = section;
    }
  }
  return posts;
}

// Whether the entries name the posts of the digest at all: an entry names one of the
// sections that follow the first, as far as the table looks ahead. A table that names none
// is no guide.
bool EntriesNameSections(std::string_view text, const std::vector<Section>& sections,
                         std::size_t limit, const std::vector<ContentsEntry>& entries) {
  const auto end = sections.begin() +
                   static_cast<std::ptrdiff_t>(std::min(sections.size(), kEntryLookAhead + 1));
  return std::any_of(sections.begin() + 1, end, [&](const Section& section) {
    return EntryNaming(entries, 1, SectionHeader(text, section, limit)).has_value();
  });
}

// Every post's section, from the first one on: as the digest's table of contents lists
// them where it has one that names its posts, by the structure otherwise. The last
// section, when it starts no post and has no From field, is the digest's footer.
Sections PostSections(std::string_view text, const Section& first, std::size_t limit) {
  const bool numbered = IsMailmanNumberField(LineAt(text, first.start).content);
  const std::vector<ContentsEntry> entries = ContentsEntries(text.substr(0, first.separator));
  const std::vector<Section> afterAnyRule =
      WithoutPastedCopy(text, SectionsFrom(text, first, limit, true), limit);
  if (entries.size() > 1 && EntriesNameSections(text, afterAnyRule, limit, entries)) {
    return ListedPosts(text, afterAnyRule, numbered, limit, entries);
  }
  std::vector<Section> sections = SectionsFrom(text, first, limit, false);
  // The sections of a pasted copy are the text of the post they stand in.
  std::erase_if(sections, [&afterAnyRule](const Section& section) {
    return std::none_of(afterAnyRule.begin(), afterAnyRule.end(),
                        [&section](const Section& kept) { return kept.start == section.start; });
  });
  return StructuralPosts(text, sections, numbered);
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

// fml's note before the articles is no post.
bool IsFmlNoteSection(std::string_view text, const Section& first, std::size_t limit) {
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, first.start, limit);
  return block && IsFmlNote(text, text.substr(first.start, block->end - first.start));
}

}  // namespace

namespace {

// The posts of a digest text whose posts end at `end`: the final separator, or the end of
// the text where that is lost.
std::optional<TextDigestPosts> PostsBefore(std::string_view text, std::size_t end) {
  const std::optional<Section> first = FirstPost(text, end);
  if (!first) return std::nullopt;

  const Sections sections = PostSections(text, *first, end);
  TextDigestPosts found;
  const std::size_t firstPost = IsFmlNoteSection(text, *first, end) ? 1 : 0;
  if (firstPost == sections.posts.size()) return std::nullopt;
  for (std::size_t i = firstPost; i < sections.posts.size(); ++i) {
    const bool footerFollows = sections.sinceLastPost && !sections.sinceLastPost->hasFrom;
    const std::size_t next = i + 1 < sections.posts.size() ? sections.posts[i + 1].separator
                             : footerFollows               ? sections.sinceLastPost->separator
                                                           : end;
    const std::size_t postEnd = PostEndBefore(text, next);
    found.posts.push_back(text.substr(sections.posts[i].start, postEnd - sections.posts[i].start));
  }
  return found;
}

// Where the text ends without its trailer: before a separator line that nothing but empty
// lines follow, or at its end.
std::size_t EndWithoutTrailer(std::string_view text) {
  const std::optional<TextLine> last = LastFullLineBefore(text, text.size());
  return last && IsSeparatorLine(last->content) ? last->start : text.size();
}

}  // namespace

std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text) {
  const std::optional<std::size_t> finalSeparator = FinalSeparator(text);
  if (!finalSeparator) return std::nullopt;
  return PostsBefore(text, *finalSeparator);
}

std::optional<TextDigestPosts> FindRfc1153PostsWithoutEnd(std::string_view text) {
  return PostsBefore(text, EndWithoutTrailer(text));
}

bool IsDashStuffedDigest(const std::vector<std::string_view>& posts) {
  return !IsMailmanNumberField(LineAt(posts.front(), 0).content) && LooksDashStuffed(posts);
}

void StoreFlattenedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  const std::string_view charset = PostCharset(post, found.Text().charset);
  work.Put(
      WithEncodedHeaderValues(WithPlainTextMimeFields(WithoutPlainDigestNumberField(post), charset),
                              charset, HeaderValues::kDecoded));
}

namespace {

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

}  // namespace

void StoreCopiedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  work.Put(StoredCopiedPost(post, found));
}

void StoreStuffedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  work.Put(StoredCopiedPost(UnstuffDashes(post), found));
}

namespace {

// One reading of the digest finds its posts; how they are stored is its producer's habit.
bool IsRfc1153Digest(std::string_view header, std::string_view body,
                     const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestPosts> posts = ReadTextPosts(
      header, body, found.endMayBeLost ? FindRfc1153PostsWithoutEnd : FindRfc1153Posts, found);
  if (!posts) return false;
  found.posts = posts->posts;
  found.endMissing = found.endMayBeLost;
  if (IsMailmanNumberField(LineAt(found.posts.front(), 0).content)) {
    found.store = StoreFlattenedPost;
  } else {
    found.store = IsDashStuffedDigest(found.posts) ? StoreStuffedPost : StoreCopiedPost;
  }
  return true;
}

}  // namespace

const DigestLayout kRfc1153Layout = FoundPostsLayout("RFC 1153 digest", IsRfc1153Digest);
