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

#include "digest/digest_layout.h"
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
// fml puts a note of its own before the articles, which is no post: a first section with
// no Message-ID whose Subject, "NAME Digest VN #M", is the one fml makes from its masthead,
// the text's first line "NAME DIGEST<TAB>date<TAB>Volume N: Issue M".
//
// Mailman numbers its posts and does not stuff dashes; nmh and Majordomo 1 stuff them: the
// posts of a digest not numbered are taken as dash-stuffed when every line of them that
// begins with "-" begins with "- -", and at least one does.
std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text);

// The rows of the layout table, one for each way the posts are stored.
// Mailman's (numbered): each post without its "Message: N" line, labelled as text in the
// digest's charset, its decoded header values encoded again.
extern const DigestLayout kMailmanPlainDigestLayout;
// The others: each post with its own MIME fields (labelled as text in the digest's charset
// where the digest was decoded, or the post names no type), header values encoded again;
// unstuffed first where the digest is dash-stuffed.
extern const DigestLayout kRfc1153Layout;
extern const DigestLayout kDashStuffedRfc1153Layout;
