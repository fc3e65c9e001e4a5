/*
 * Carries posts from detection to the split: ReadTextPosts gives the finder text that found owns,
 * and WriteFoundPost later writes one post per call from the views kept there.
 */
#include "digest/found_posts.h"

#include <utility>

#include "digest/digest_layout.h"

std::string StoredPost(std::string_view post, const FoundPosts& found) {
  // Unstuffing comes first, so that it cannot touch the fields added after it.
  std::string stored = found.dashStuffed ? UnstuffDashes(post) : std::string(post);
  if (found.textFields) stored = WithTextFields(stored, found.text.charset);
  return stored;
}

std::optional<TextDigestPosts> ReadTextPosts(
    std::string_view header, std::string_view body,
    std::optional<TextDigestPosts> (*find)(std::string_view text), FoundPosts& found) {
  std::optional<TextDigestBody> text = ReadTextDigestBody(header, body);
  if (!text) return std::nullopt;
  // Moved into place first: the posts are views into the decoded text where it lies.
  found.text = std::move(*text);
  return find(found.text.Text());
}

const char* FirstFoundPost(const Detection& found, std::string_view /*body*/) {
  // Needs at least one post: front() of an empty vector is undefined.
  return found.bodyPosts->posts.front().data();
}

void WriteFoundPost(MessageCursor& cursor, MessageWriter& work) {
  const FoundPosts& found = *cursor.found.bodyPosts;
  // Posts are numbered from 1: of three, number 3 takes index 2 and leaves cursor.read null.
  const auto index = static_cast<std::size_t>(cursor.number - 1);
  const std::string_view post = found.posts[index];
  if (found.dashStuffed || found.textFields) {
    work.Put(StoredPost(post, found));
  } else {
    work.Put(post);
  }
  cursor.read = index + 1 < found.posts.size() ? found.posts[index + 1].data() : nullptr;
}
