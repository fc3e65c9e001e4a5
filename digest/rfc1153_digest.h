// RFC 1153 digests: GNU Mailman's plain digest and its kin.
//
//   preamble (masthead, table of contents)
//   a line of hyphens (70 from Mailman, 60 from nmh), an empty line
//   post: header fields ("Message: 3" among them), an empty line, the body, an empty line
//   30 hyphens, an empty line, the next post ...
//   30 hyphens, an empty line
//   End of <list> Digest ...
//   a line of asterisks
#pragma once

#include <optional>
#include <string_view>

#include "digest/digest_layout.h"
#include "digest/text_digest.h"

// Finds the posts of an RFC 1153 digest in its (decoded) body text.
//
// The evidence a text must show: it ends with the trailer (a line that begins "End of "
// and names a digest, then a line of asterisks) after a 30-hyphen separator and an empty
// line; and before that, a line of 30 or more hyphens and an empty line are followed by the
// first post: a header block, ended by an empty line, that has a From field or begins with
// "Message: 1". None when any of it is missing.
//
// Later posts start after a separator (30 hyphens, an empty line) followed by a header
// block. Where the first post begins "Message: 1", Mailman's numbering, the block must begin
// with the next number; elsewhere it must have a From field. A separator followed by
// anything else belongs to the post it stands in (a rule, or a pasted message, in its
// text). After the last post, a section without a From field is the digest's footer and no
// post. Each post ends before the empty line in front of the separator after it.
//
// Mailman does not stuff dashes, nmh does: the posts are taken as dash-stuffed when every
// line of them that begins with "-" begins with "- -", and at least one does.
std::optional<TextDigestPosts> FindRfc1153Posts(std::string_view text);

// The row of the layout table. Each post of a decoded digest, and of one that is not
// dash-stuffed, is stored with the fields of text in the digest's charset.
extern const DigestLayout kRfc1153Layout;
