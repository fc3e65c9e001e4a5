// A digest's table of contents: the topics a list manager lists in front of the posts, one
// entry per post, and whether an entry names a post found in the digest. Where a digest
// lists its topics, its posts are the ones its entries name: a post that pastes another
// digest, or lines that look like separators, stays one post, and a post lost or present
// twice is told by the entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ContentsEntry {
  int number;         // its place in the table, from 1 (a producer's own numbers aside)
  std::string text;   // its lines joined, the number in front left out: Subject, sender
  std::string words;  // its ASCII words (AsciiWords), for Subjects in another charset
};

// How far after the post it looks for an entry's post, and how far after the entry it
// looks for a post's entry: a table lists its posts in their order, and the bound keeps a
// table and posts that never agree from costing one comparison for each pair.
inline constexpr std::size_t kEntryLookAhead = 32;

// A post's Subject in the forms an entry is held against.
struct PostSubject {
  std::string raw;     // as it stands, its white space collapsed
  std::string listed;  // its encoded words read, a list tag in front left out
  std::string words;   // the ASCII words of `listed`
};
PostSubject SubjectOf(std::string_view postHeader);

// The text of a digest's front matter as the table of contents is read from it: the front
// matter itself, with the body of each MIME part in it that is base64 or quoted-printable
// decoded in its place (a MIME digest's contents part).
std::string ReadableFrontMatter(std::string_view frontMatter);

// The entries of the first table of contents in `text`: after a heading of a list
// manager's, the lines up to an empty line or a line less indented than the first entry;
// a line indented as the first starts an entry, one indented further goes on with it.
// Empty when the text holds no table.
std::vector<ContentsEntry> ContentsEntries(std::string_view text);

// Whether `entry` names the post with header `postHeader`: the post's Subject (its
// encoded words read, a list tag in front left out) stands in the entry. Where the two are
// in different charsets (a contents part in UTF-8, a post's Subject in ISO-2022-JP), their
// ASCII words are compared; a Subject of no ASCII word is then taken as named.
bool EntryNamesPost(const ContentsEntry& entry, std::string_view postHeader);
bool EntryNames(const ContentsEntry& entry, const PostSubject& subject);

// Where the entries and the posts found disagree.
struct ContentsDisagreement {
  std::vector<ContentsEntry> missing;  // entries that name no post
  std::vector<int> unlisted;           // posts (from 1) that no entry names
};

// The posts (each from its header on) held against the entries in order, each entry
// naming the next post it agrees with, within kEntryLookAhead posts. None when no entry names any
// post: a table the digest does not keep, or one that cannot be read, says nothing.
std::optional<ContentsDisagreement> HoldContentsAgainstPosts(
    const std::vector<ContentsEntry>& entries, const std::vector<std::string_view>& posts);

// Whether the table of contents lists the posts found: as many entries as posts, each
// naming its post, and each post one that was sent (with its From and Date fields).
bool ContentsListPosts(const std::vector<ContentsEntry>& entries,
                       const std::vector<std::string_view>& posts);

// Whether the digest's front matter says that the posts found are a digest's: its table
// of contents lists them, and it is the front matter of a producer that may be known by
// its contents alone (not fml's, which marks its digests in their header).
bool ContentsSayDigest(std::string_view frontMatter, const std::vector<std::string_view>& posts);
