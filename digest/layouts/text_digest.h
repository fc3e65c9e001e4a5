// What the plain-text digest layouts share: a body that is text in the digest's charset,
// decoded first where the digest has a transfer encoding; header blocks of field lines that
// start each post; and the way each post is stored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// RFC 2045: text that names no charset is US-ASCII.
inline constexpr std::string_view kDefaultCharset = "us-ascii";

struct TextDigestBody {
  std::string_view asSent;  // the body as it stands in the message
  std::string decoded;      // with CR LF line ends; used when the body had to be decoded
  bool wasDecoded = false;
  std::string charset;  // the digest's charset parameter, "us-ascii" when it names none

  // The text the posts are cut from. Views into it stay valid while this body lives.
  std::string_view Text() const { return wasDecoded ? std::string_view(decoded) : asSent; }
};

// Reads the body of a message whose content is plain text: Content-Type text/plain, or none
// (or one that cannot be read, which means the same). A base64 or quoted-printable body is
// decoded. None for any other type, and for a body that decodes to a NUL byte, which is
// no text (the mail client's messages end at their first NUL).
std::optional<TextDigestBody> ReadTextDigestBody(std::string_view header, std::string_view body);

// Where the posts of a text digest lie, in order, as views into the text searched.
struct TextDigestPosts {
  std::vector<std::string_view> posts;
};

struct HeaderBlock {
  std::size_t end;  // where the line after its field lines starts
  bool endsAtEmptyLine;
  bool hasFrom;  // a From field is among them
};

// The header fields that start at `start`: a field line, then field lines and their
// continuation lines, up to an empty line or to `limit`. None when no field line starts
// there, or a line of another kind comes first.
std::optional<HeaderBlock> HeaderBlockAt(std::string_view text, std::size_t start,
                                         std::size_t limit);

// The charset the bytes of a post copied into a text digest are in: the digest's, unless
// that is a charset of 7 bits (US-ASCII, ISO-2022-JP) and the post holds 8-bit bytes that
// are UTF-8 throughout, as a post sent in UTF-8 and copied as it was is.
std::string_view PostCharset(std::string_view post, std::string_view digestCharset);

// Where a post that runs up to the line at `boundaryStart` ends: one empty line in front of
// that line goes with it, as the digest put it there.
std::size_t PostEndBefore(std::string_view text, std::size_t boundaryStart);

// Removes the "- " at the start of every line that has one (RFC 934 byte unstuffing).
std::string UnstuffDashes(std::string_view post);

// Labels the post as plain text in `charset`: MIME-Version 1.0, Content-Type text/plain with
// that charset, and Content-Transfer-Encoding 8bit, each in place of the post's own (the
// first kept in its place, repeats dropped) or added at the end of its header.
std::string WithPlainTextMimeFields(std::string_view post, std::string_view charset);

// What tells a post from the others by its header: its Message-ID, or where it has none
// (as some list managers copy their posts), its header itself; none for a header of no
// From field (a list manager's note or footer).
std::optional<std::string> PostIdentity(std::string_view header);

// Where one of a digest's posts holds a copy of the digest itself, pasted unquoted (a reply
// that answers it, as mail clients put the digest under the reply): the posts found from
// `first` up to `end` are the copy's, and the text of the post before `first`. Told by the
// posts' identities (PostIdentity), in order: the copy begins again with the first post's,
// and holds the posts the digest showed before it and those that come again after it (the
// digest's own posts going on after the copy). Right after the first post, a copy of that
// one post is it present twice, as is one that none of the digest's own posts follow,
// unless a table of contents stands before it: `afterContents` tells for each post whether
// one stands in the text between the post before it and the post. None when no post after
// the first repeats the first one.
struct PastedCopy {
  std::size_t first;
  std::size_t end;
};
std::optional<PastedCopy> PastedCopyOfDigest(
    const std::vector<std::optional<std::string>>& identities,
    const std::vector<bool>& afterContents = {});
