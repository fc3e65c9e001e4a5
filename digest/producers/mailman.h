// GNU Mailman's habits in its digests. It numbers the posts with a "Message: N" field, N
// counting from 1 in the order of the posts: its plain digest puts the field first in each
// post's header, its MIME digest adds it to the end of each post's header (Mailman 2.1 and
// 3) or puts it first there too (Mailman 2.0). The field is the
// digest's, not the post's, and no other producer writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "digest/mail/text_lines.h"

// Whether `line` is a field named as Mailman's number field, whatever number it holds.
bool IsMailmanNumberField(std::string_view line);

// Whether `line` is Mailman's number field numbering post `number`.
bool IsMailmanNumberLine(std::string_view line, std::size_t number);

// The number Mailman's number field `line` holds; none for any other line.
std::optional<std::size_t> MailmanNumberOf(std::string_view line);

// The post of a plain digest without the number field that starts its header.
std::string_view WithoutPlainDigestNumberField(std::string_view post);

// The number field of a MIME digest's post: the last field line of its header (its
// continuation lines left out) or, failing that, the first, where that is Mailman's number
// field; none otherwise.
std::optional<TextLine> MimeDigestNumberField(std::string_view post);

// Whether the posts of a MIME digest are Mailman's: every post's header ends (or begins)
// with its number field, the numbers never falling (1, 2, 3 ... in order, but for a post lost or
// present twice). A "Message" field a post of another digest happens to carry is the
// post's own.
bool NumbersMimeDigestPosts(const std::vector<std::string_view>& posts);
