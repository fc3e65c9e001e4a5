// The posts that a layout recognised by its body's structure (MIME, RFC 1153, RFC 934)
// finds when it recognises the digest, kept for the split so that the body is read, and
// decoded, once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/text_digest.h"

struct FoundPosts {
  TextDigestBody text;                  // for a text digest, the text the posts are cut from
  std::vector<std::string_view> posts;  // in order: views into text.Text() or into the body
  bool dashStuffed = false;             // each post's "- " stuffing is taken out
  bool textFields = false;              // each post gets the fields of text in text.charset
};

// A found post as it is stored: unstuffed, and with the fields of text in the digest's
// charset, where `found` says so; otherwise byte for byte.
std::string StoredPost(std::string_view post, const FoundPosts& found);

// Reads the body of a digest with `header` as text into found.text (decoded where it has a
// transfer encoding) and finds the posts in that text with `find`. None when the body is
// not text or `find` finds none.
std::optional<TextDigestPosts> ReadTextPosts(
    std::string_view header, std::string_view body,
    std::optional<TextDigestPosts> (*find)(std::string_view text), FoundPosts& found);
