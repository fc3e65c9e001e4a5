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
//
// fml's digests ("matome okuri" in its RFC 934 form) have no closing boundary:
//
//   ------- Forwarded Message
//
//   From: ...
//   ...
//
//   ------- Forwarded Message
//
//   From: ...                         (the last message, up to the end of the text)
#pragma once

#include <optional>
#include <string_view>

#include "digest/digest_layout.h"
#include "digest/layouts/found_posts.h"
#include "digest/layouts/text_digest.h"

// Finds the encapsulated messages in a (decoded) body text. A boundary is a line that
// begins with "-" and not with "- ". An encapsulated message lies between two boundaries:
// the first is followed by an empty line, then by a header block with a From field, ended by
// an empty line or by the next boundary. It runs to the next boundary, without the empty
// line in front of it.
//
// The encapsulation opens at the first boundary followed by a message and holds the
// messages that follow one another from there; it closes at the boundary after the last of
// them. Text in front of it (a preface, a signature) and after it (a trailer) is no post.
// The opening and the closing boundary must both be labelled (text after the hyphens), as
// forwarders write them: a digest or forward pasted into a message, whose rules and
// signatures are not stuffed, shows a bare rule or a "-- " there. None when that evidence or
// any message is missing. Where every boundary in front of a message is the opening one and
// none follows the last message, that message runs to the end of the text, if a header with
// a From field starts it: such an open encapsulation holds at least two messages. The posts
// are always dash-stuffed.
std::optional<TextDigestPosts> FindRfc934Posts(std::string_view text);

// The encapsulated messages of a text whose closing boundary is lost (cut short, or its
// last line dropped): found as FindRfc934Posts() finds them, but the last message, which no
// boundary closes, runs to the end of the text. Only for a message that says it is a
// digest or a forward of several messages.
std::optional<TextDigestPosts> FindRfc934PostsWithoutEnd(std::string_view text);

// An encapsulated message as it is stored: unstuffed; and labelled as text in the digest's
// charset where the digest had to be decoded, since the message's own fields no longer tell
// how its text was sent.
void StoreEncapsulatedPost(std::string_view post, const FoundPosts& found, MessageWriter& work);

// The row of the layout table, tried after the RFC 1153 digest: nmh's "forw -digest"
// output, which has the RFC 1153 digest's trailer, is the RFC 1153 row's.
extern const DigestLayout kRfc934Layout;
