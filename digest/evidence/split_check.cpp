#include "digest/evidence/split_check.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "digest/mail/content_type.h"
#include "digest/mail/message_header.h"
#include "digest/mail/text_lines.h"

namespace {

// Whether the post's header runs to its end without the empty line that ends a header.
bool HeaderIsCut(std::string_view post) {
  for (std::size_t at = 0; at < post.size();) {
    const TextLine line = LineAt(post, at);
    if (line.content.empty()) return false;
    at = line.next;
  }
  return true;
}

// Whether the post is a multipart whose parts begin but whose closing delimiter is missing.
bool MultipartIsOpen(std::string_view post) {
  const HeaderAndBody pieces = SplitAtEmptyLine(post);
  const std::optional<ContentType> type = ContentTypeField(pieces.header);
  if (!type || type->type != "multipart") return false;
  const std::optional<std::string> boundary = type->Parameter("boundary");
  if (!boundary || boundary->empty()) return false;
  const std::string delimiter = "--" + *boundary;
  bool opened = false;
  for (std::size_t at = 0; at < pieces.body.size();) {
    const TextLine line = LineAt(pieces.body, at);
    if (line.content.starts_with(delimiter)) {
      if (line.content.substr(delimiter.size()).starts_with("--")) return false;
      opened = true;
    }
    at = line.next;
  }
  return opened;
}

// Each post that is an earlier one again: the same bytes, or the same Message-ID.
std::vector<std::pair<int, int>> PostsPresentTwice(const std::vector<std::string_view>& posts) {
  std::unordered_map<std::string_view, int> byText;
  std::unordered_map<std::string, int> byMessageId;
  std::vector<std::pair<int, int>> twice;
  for (std::size_t at = 0; at < posts.size(); ++at) {
    const int number = static_cast<int>(at) + 1;
    const auto [text, newText] = byText.emplace(posts[at], number);
    std::optional<std::string> id = FieldValue(SplitAtEmptyLine(posts[at]).header, "Message-ID");
    int earlier = newText ? 0 : text->second;
    if (id && !id->empty()) {
      const auto [known, newId] = byMessageId.emplace(std::move(*id), number);
      if (!newId && earlier == 0) earlier = known->second;
    }
    if (earlier != 0) twice.emplace_back(number, earlier);
  }
  return twice;
}

}  // namespace

bool MessageLooksCut(std::string_view message) {
  return HeaderIsCut(message) || MultipartIsOpen(message);
}

SplitCheck CheckFoundPosts(const std::vector<ContentsEntry>& entries,
                           const std::vector<std::string_view>& posts) {
  SplitCheck check;
  if (posts.empty()) return check;
  check.contents = HoldContentsAgainstPosts(entries, posts);
  check.twice = PostsPresentTwice(posts);
  // A post present twice is told as such, not as one the table does not list.
  if (check.contents) {
    std::vector<int>& unlisted = check.contents->unlisted;
    for (const std::pair<int, int>& repeat : check.twice) std::erase(unlisted, repeat.first);
  }
  return check;
}
