// The posts that a layout recognised by its body's structure (MIME, RFC 1153, RFC 934, mbox)
// finds when it recognises the digest, kept for the split so that the body is read, and
// decoded, once; and the row such a layout has in the layout table.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "digest/digest_layout.h"
#include "digest/layouts/text_digest.h"
#include "digest/mail/message_writer.h"

// The digest's body read as text, shared by every row tried on one digest: the first row
// that wants the text reads (and decodes) it, the rows after it take what was read.
struct TextBodyReading {
  bool read = false;
  std::optional<TextDigestBody> text;  // none when the body is no text
};

struct FoundPosts;

// Writes one found post as the digest's producer means it to be stored (byte for byte,
// unstuffed, flattened into the digest's charset).
using PostStore = void (*)(std::string_view post, const FoundPosts& found, MessageWriter& work);

struct FoundPosts {
  std::shared_ptr<TextBodyReading> textBody = std::make_shared<TextBodyReading>();
  std::vector<std::string_view> posts;  // in order: views into the text or into the body
  PostStore store = nullptr;            // picked by the row that found the posts
  // Set before the rows are tried again on a message that says in its header that it is a
  // digest, but that no row took whole: a row may then take a digest whose end is lost,
  // which it would not take on its structure alone, and sets endMissing.
  bool endMayBeLost = false;
  // What the row found wrong: the digest's closing line or boundary is missing (the last
  // post runs to the end of the text), or the digest ends inside its last post.
  bool endMissing = false;
  bool lastPostCut = false;

  // The text the posts of a text digest were cut from; only for a row that found them there.
  const TextDigestBody& Text() const { return *textBody->text; }
};

// The body of a digest with `header` read as text (decoded where it has a transfer
// encoding), read unless a row tried before did; none when the body is no text.
const std::optional<TextDigestBody>& ReadTextBody(std::string_view header, std::string_view body,
                                                  FoundPosts& found);

// Reads the body of a digest with `header` as text, as ReadTextBody does, and finds the
// posts in that text with `find`. None when the body is not text or `find` finds none.
std::optional<TextDigestPosts> ReadTextPosts(
    std::string_view header, std::string_view body,
    std::optional<TextDigestPosts> (*find)(std::string_view text), FoundPosts& found);

// The recognise of a row whose posts `find` finds in the body's text and `store` stores.
template <std::optional<TextDigestPosts> (*find)(std::string_view text), PostStore store>
bool RecogniseTextPosts(std::string_view header, std::string_view body,
                        const DetectionSettings& /*settings*/, FoundPosts& found) {
  const std::optional<TextDigestPosts> posts = ReadTextPosts(header, body, find, found);
  if (!posts) return false;
  found.posts = posts->posts;
  found.store = store;
  return true;
}

// Stores a post byte for byte, as it stands in the digest.
void StorePostAsFound(std::string_view post, const FoundPosts& found, MessageWriter& work);

// The row's first message: the first of the posts it found.
const char* FirstFoundPost(const Detection& detection, std::string_view body);

// Writes the post at the cursor with the store its row picked, moving on to the next post.
void WriteFoundPost(MessageCursor& cursor, MessageWriter& work);

// The row of a layout recognised by its structure: it stores the posts `recognise` found
// the way `recognise` picked, and puts no list tag in front of their Subjects.
constexpr DigestLayout FoundPostsLayout(std::string_view name,
                                        decltype(DigestLayout::recognise) recognise) {
  return {.name = name,
          .recognise = recognise,
          .takesSubjectTag = false,
          .findFirstMessage = FirstFoundPost,
          .writeMessage = WriteFoundPost};
}
