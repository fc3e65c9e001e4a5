// RFC 934 encapsulation: nmh's forwards ("forw") and digests ("forw -digest").
//
//   preface
//   ------- Forwarded Messages        (an encapsulation boundary)
//
//   From: ...                         (an encapsulated message, its dashes stuffed:
//   ...                                "- " put in front of each line that began with "-")
//
//   ------- Message 2
//   ...
//   ------- End of Forwarded Messages
//   trailer
#pragma once

#include <optional>
#include <string_view>

#include "digest/text_digest.h"

// Finds the encapsulated messages in a (decoded) body text. A boundary is a line that
// begins with "-" and not with "- ". An encapsulated message lies between two boundaries:
// the first is followed by an empty line, then by a header block with a From field, ended by
// an empty line or by the next boundary. It runs to the next boundary, without the empty
// line in front of it. Text before the first boundary and after the last, and text between
// boundaries that is no message (a signature, a PGP armour, a quoted reply's text), is no
// post. None when no message is found. The posts are always dash-stuffed.
std::optional<TextDigestPosts> FindRfc934Posts(std::string_view text);
