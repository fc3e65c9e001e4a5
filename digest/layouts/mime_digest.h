// MIME digests (RFC 2046): a multipart/digest, or a multipart/mixed that holds one (the
// masthead, contents and footer beside it) or holds message/rfc822 parts (a forward).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "digest/digest_layout.h"
#include "digest/layouts/found_posts.h"

// Multiparts nested deeper than this are not looked into, which bounds the passes over any
// byte of the body.
inline constexpr int kMaxMultipartNesting = 8;

// The body parts of a multipart body with the given boundary, in order. A part runs from
// the line after a delimiter line ("--" boundary, then "--" for the close delimiter, then
// transport padding) to the line end in front of the next one, which belongs to that
// delimiter. The preamble before the first delimiter and the epilogue after the close
// delimiter are no parts; without a close delimiter the last part runs to the end.
std::vector<std::string_view> MultipartBodyParts(std::string_view body, std::string_view boundary);

// The messages a MIME digest carries, in order: the content of every message/rfc822 part
// and of every part of a multipart/digest that gives no other type, found through nested
// multiparts. Text parts and other leaves are no messages, nor is an empty content or one
// whose header holds Content-* fields alone (the digest's own text, by its default). None
// when the message is no multipart/digest or multipart/mixed, or carries no message. The
// views point into `body`. With `endMissing`, tells there whether a multipart that holds
// the messages lacks its close delimiter: the last message then runs to where the text
// ends, cut short or with its last line lost.
std::optional<std::vector<std::string_view>> FindMimeDigestPosts(std::string_view header,
                                                                 std::string_view body,
                                                                 bool* endMissing = nullptr);

// A message of Mailman's MIME digest, whose header ends with the "Message: N" field that
// numbers it in the digest and is no field of the post: stored byte for byte without it.
void StorePostWithoutNumberField(std::string_view post, const FoundPosts& found,
                                 MessageWriter& work);

// The row of the layout table: each message stored byte for byte, as it stands in its part,
// but for Mailman's number fields (each message's header ending with its "Message: N",
// numbered from 1 in order).
extern const DigestLayout kMimeDigestLayout;
