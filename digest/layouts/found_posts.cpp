/*
 * Lets layouts share one reading of a body as text, and writes the found posts one per call
 * through the store function set in found.
 */
#include "digest/layouts/found_posts.h"

const std::optional<TextDigestBody>& ReadTextBody(std::string_view header, std::string_view body,
                                                  FoundPosts& found) {
  TextBodyReading& reading = *found.textBody;
  if (!reading.read) {
    reading.text = ReadTextDigestBody(header, body);
    // Set even when the body is not text, so that a failed reading is not repeated. Later calls
    // ignore header and body, so found.textBody must belong to the same mail.
    reading.read = true;
  }
  return reading.text;
}

std::optional<TextDigestPosts> ReadTextPosts(
    std::string_view header, std::string_view body,
    std::optional<TextDigestPosts> (*find)(std::string_view text), FoundPosts& found) {
  const std::optional<TextDigestBody>& text = ReadTextBody(header, body, found);
  if (!text) return std::nullopt;
  return find(text->Text());
}

void StorePostAsFound(std::string_view post, const FoundPosts& /*found*/, MessageWriter& work) {
  work.Put(post);
}

const char* FirstFoundPost(const Detection& detection, std::string_view /*body*/) {
  return detection.foundPosts->posts.front().data();
}

void WriteFoundPost(MessageCursor& cursor, MessageWriter& work) {
  const FoundPosts& found = *cursor.detection.foundPosts;
  const auto index = static_cast<std::size_t>(cursor.number - 1);
  // The store function gets the whole of found because one such as StoreFmlArticle also needs the
  // text's charset.
  found.store(found.posts[index], found, work);
  cursor.read = index + 1 < found.posts.size() ? found.posts[index + 1].data() : nullptr;
}
