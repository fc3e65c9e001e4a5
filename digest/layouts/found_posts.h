// The posts that a layout recognised by its body's structure (MIME, RFC 1153, RFC 934)
// finds when it recognises the digest, kept for the split so that the body is read, and
// decoded, once.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "digest/layouts/text_digest.h"
#include "digest/mail/message_writer.h"

// The digest's body read as text, shared by every row tried on one digest: the first row
// that wants the text reads (and decodes) it, the rows after it take what was read.
struct TextBodyReading {
  bool read = false;
  std::optional<TextDigestBody> text;  // none when the body is no text
};

struct FoundPosts {
  std::shared_ptr<TextBodyReading> textBody = std::make_shared<TextBodyReading>();
  std::vector<std::string_view> posts;  // in order: views into the text or into the body

  // The text the posts of a text digest were cut from; only for a row that found them there.
  const TextDigestBody& Text() const { return *textBody->text; }
};

// The body of a digest with `header` read as text (decoded where it has a transfer
// encoding), read unless a row tried before did; none when the body is no text.
const std::optional<TextDigestBody>& ReadTextBody(std::string_view header, std::string_view body,
                                                  FoundPosts& found);

// Reads the body of a digest with `header` as text, as ReadTextBody does, and finds the posts in that text with `find`.
// None when the body is not text or `find` finds none.
std::optional<TextDigestPosts> ReadTextPosts(
    std::string_view header, std::string_view body,
    std::optional<TextDigestPosts> (*find)(std::string_view text), FoundPosts& found);

// A row's storePost for posts stored byte for byte, as they stand in the digest.
void StorePostAsFound(std::string_view post, const FoundPosts& found, MessageWriter& work);
