// What a digest says of its own size. Many list managers write how many posts a digest
// holds: a count or a range of numbers in its table of contents, a numbered list of its
// topics, or (fml) the article numbers in its Subject. Comparing that with what was split
// tells the user when a post was lost or one too many was made, instead of a count that
// looks right.
//
// The forms are read exactly or not at all: a digest whose statement cannot be read
// without guessing states none, so that a digest split right never draws a warning.
#pragma once

#include <optional>
#include <string_view>

// How many posts the digest with `header` (its field lines) says it holds. `frontMatter`
// is the digest's text before its first post, in the form its layout reads it (decoded
// from its transfer encoding, still in its charset): the forms are only looked for there,
// so that a post that quotes one does not count. None when it states no count.
std::optional<int> StatedPostCount(std::string_view header, std::string_view frontMatter);

// Whether the digest's Subject says that it is one of several mails a digest too large for
// one was sent in (fml's "Digest Articles 1-6 (1/3)"): its posts cannot be split from it.
bool IsOnePartOfSeveral(std::string_view header);
