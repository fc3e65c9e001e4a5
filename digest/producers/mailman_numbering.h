// Mailman numbers the posts of its digests with a "Message: N" field, N counting from 1 in
// the order of the posts: its plain digest puts the field first in each post's header, its
// MIME digest adds it to the end of each post's header. The field is the digest's, not the
// post's, and no other producer writes it.
#pragma once

#include <cstddef>
#include <string_view>

// Whether `line` is a field named as Mailman's number field, whatever number it holds.
bool IsMailmanNumberField(std::string_view line);

// Whether `line` is Mailman's number field numbering post `number`.
bool IsMailmanNumberLine(std::string_view line, std::size_t number);
