// RFC 1153 digests: GNU Mailman's plain digest and its kin (Sympa, ezmlm-idx, fml,
// Majordomo, Ecartis, nmh), in whatever language the list speaks.
//
//   preamble (masthead, table of contents)
//   a line of hyphens (70 from Mailman, 60 from nmh), an empty line (none from ezmlm-idx)
//   post: header fields ("Message: 3" first, from Mailman), an empty line, the body
//   30 hyphens, an empty line (none from Sympa), the next post ...
//   30 hyphens, an empty line
//   a trailer line ("End of L Digest ...", "以上: L まとめ読み ...")
//   a line of asterisks
// Sympa puts its asterisks after the last separator, before its "End of ..." line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "digest/digest_layout.h"
#include "digest/layouts/found_posts.h"
#include "digest/layouts/text_digest.h"

// Finds the posts of an RFC 1153 digest in its (decoded) body text, by its structure
// alone: no word of any language is looked for.
//
// The evidence a text must show: it ends with a trailer after a 30-hyphen separator, either
// a line over a line of asterisks (after an empty line) or a line of asterisks then one last
// line; and before that, a line of 30 or more hyphens is followed (after an empty line, or
// directly) by the first post: a header block, ended by an empty line, that has a From
// field or begins with "Message: 1". None when any of it is missing.
//
// Later posts start after a separator (30 hyphens, then an empty line or not) followed by a
// header block. Where the first post begins "Message: 1", Mailman's numbering, the block
// must begin with the next number; elsewhere it must have a From field. A separator followed
// by anything else belongs to the post it stands in (a rule, or a pasted message, in its
// text). After the last post, a section without a From field is the digest's footer and no
// post. Each post ends before the empty line in front of the separator after it.
//
// fml puts a note of its own before the articles, which is no post (producers/fml.h).
std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text);

// The posts of an RFC 1153 digest whose trailer is lost (cut short, or its closing lines
// dropped): found as FindRfc1153Posts() finds them, the last one running to the end of the
// text, or to a separator with nothing after it. Only for a message that says it is a
// digest: without its trailer, a text shows no evidence of its own.
std::optional<TextDigestPosts> FindRfc1153PostsWithoutEnd(std::string_view text);

// Whether the posts of a digest not numbered by Mailman are dash-stuffed (nmh, Majordomo
// 1): every line of them that begins with "-" begins with "- -", and at least one does.
bool IsDashStuffedDigest(const std::vector<std::string_view>& posts);

// The ways the posts are stored, which the row picks by the digest's producer:
// Mailman's (numbered): each post without its "Message: N" line, labelled as text in the
// digest's charset (Mailman flattens every post into it, header values decoded into it too,
// but keeps the post's own Content-Type above it), its decoded header values encoded again.
void StoreFlattenedPost(std::string_view post, const FoundPosts& found, MessageWriter& work);
// The others: each post with its own MIME fields (labelled as text in the digest's charset
// where the digest was decoded, or the post names no type), header values encoded again;
// unstuffed first where the digest is dash-stuffed.
void StoreCopiedPost(std::string_view post, const FoundPosts& found, MessageWriter& work);
void StoreStuffedPost(std::string_view post, const FoundPosts& found, MessageWriter& work);

// The row of the layout table.
extern const DigestLayout kRfc1153Layout;
