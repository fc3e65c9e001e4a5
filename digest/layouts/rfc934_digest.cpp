#include "digest/layouts/rfc934_digest.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "digest/layouts/found_posts.h"
#include "digest/mail/text_lines.h"

namespace {

bool IsBoundaryLine(std::string_view line) {
  return line.starts_with('-') && !line.starts_with("- ");
}

// A boundary that says what it is, as forwarders label where the forwarded messages begin
// and end ("------- Forwarded Message", "------- End of Forwarded Message"): text after its
// hyphens. A rule of hyphens and a "-- " signature line say nothing.
bool IsLabelledBoundary(std::string_view line) {
  const std::size_t label = line.find_first_not_of('-');
  return label != std::string_view::npos &&
         line.find_first_not_of(" \t", label) != std::string_view::npos;
}

// A boundary's label without its digits: "------- Message 2" opens messages as
// "------- Message 3" does.
std::string WithoutDigits(std::string_view line) {
  std::string label;
  for (const char byte : line) {
    if (!IsDigit(byte)) label += byte;
  }
  return label;
}

// The message between the boundary line that ends at `sectionStart` and the next one at
// `sectionEnd`, if the section holds one.
std::optional<std::string_view> EncapsulatedMessage(std::string_view text, std::size_t sectionStart,
                                                    std::size_t sectionEnd) {
  if (sectionStart >= sectionEnd || !LineAt(text, sectionStart).content.empty()) {
    return std::nullopt;
  }
  const std::size_t start = LineAt(text, sectionStart).next;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, sectionEnd);
  if (!block || !block->hasFrom) return std::nullopt;
  const std::size_t end = PostEndBefore(text, sectionEnd);
  return text.substr(start, end - start);
}

// The message that runs from the boundary line ending at `sectionStart` to the end of the
// text, if the section holds one: with no boundary after it, all of it is the message's.
std::optional<std::string_view> LastUnclosedMessage(std::string_view text,
                                                    std::size_t sectionStart) {
  if (sectionStart >= text.size() || !LineAt(text, sectionStart).content.empty()) {
    return std::nullopt;
  }
  const std::size_t start = LineAt(text, sectionStart).next;
  const std::optional<HeaderBlock> block = HeaderBlockAt(text, start, text.size());
  if (!block || !block->hasFrom) return std::nullopt;
  return text.substr(start);
}

// The encapsulated messages; with `endMayBeLost`, a last message that no boundary closes
// runs to the end of the text, and an unlabelled closing boundary does.
std::optional<TextDigestPosts> FindEncapsulatedPosts(std::string_view text, bool endMayBeLost) {
  TextDigestPosts found;
  std::optional<TextLine> boundary;  // the last boundary line passed
  std::string_view opening;          // the boundary line before the first message
  std::string_view closing;          // the boundary line after the last message
  bool everyBoundaryOpens = true;    // each boundary between messages is the opening one
  bool closedByNoMessage = false;    // a section that holds no message followed the last one
  std::vector<std::string> openers;  // the boundaries in front of messages, their numbers out
  for (std::size_t at = 0; at < text.size();) {
    const TextLine line = LineAt(text, at);
    at = line.next;
    if (!IsBoundaryLine(line.content)) continue;
    if (boundary) {
      if (auto message = EncapsulatedMessage(text, boundary->next, line.start)) {
        if (found.posts.empty()) {
          if (!IsLabelledBoundary(boundary->content)) return std::nullopt;
          opening = boundary->content;
        }
        found.posts.push_back(*message);
        openers.push_back(WithoutDigits(boundary->content));
        everyBoundaryOpens = everyBoundaryOpens && line.content == opening;
        closing = line.content;
      } else if (!found.posts.empty()) {
        closedByNoMessage = true;
        break;
      }
    }
    boundary = line;
  }
  // fml's digests put the same boundary in front of every message and none after the last,
  // which runs to the end of the text. A single forwarded message left open that way is a
  // forward, not a digest: at least two messages must follow one another so.
  if (!found.posts.empty() && !closedByNoMessage && everyBoundaryOpens) {
    if (auto last = LastUnclosedMessage(text, boundary->next)) {
      found.posts.push_back(*last);
      return found;
    }
  }
  // A message after the last boundary, which opens messages as the ones before it did, and
  // that no boundary closes: the end is lost.
  const bool lastOpens = boundary && std::find(openers.begin(), openers.end(),
                                               WithoutDigits(boundary->content)) != openers.end();
  const std::optional<std::string_view> unclosed =
      found.posts.empty() || closedByNoMessage || !lastOpens
          ? std::nullopt
          : LastUnclosedMessage(text, boundary->next);
  if (endMayBeLost && !found.posts.empty()) {
    if (unclosed) found.posts.push_back(*unclosed);
    return found;
  }
  if (unclosed) return std::nullopt;
  if (found.posts.empty() || !IsLabelledBoundary(closing)) return std::nullopt;
  return found;
}

}  // namespace

std::optional<TextDigestPosts> FindRfc934Posts(std::string_view text) {
  return FindEncapsulatedPosts(text, false);
}

std::optional<TextDigestPosts> FindRfc934PostsWithoutEnd(std::string_view text) {
  return FindEncapsulatedPosts(text, true);
}

void StoreEncapsulatedPost(std::string_view post, const FoundPosts& found, MessageWriter& work) {
  const std::string unstuffed = UnstuffDashes(post);
  const TextDigestBody& text = found.Text();
  work.Put(text.wasDecoded ? WithPlainTextMimeFields(unstuffed, text.charset) : unstuffed);
}

namespace {

bool IsRfc934Encapsulation(std::string_view header, std::string_view body,
                           const DetectionSettings& settings, FoundPosts& found) {
  if (!found.endMayBeLost) {
    return RecogniseTextPosts<FindRfc934Posts, StoreEncapsulatedPost>(header, body, settings,
                                                                      found);
  }
  found.endMissing = true;
  return RecogniseTextPosts<FindRfc934PostsWithoutEnd, StoreEncapsulatedPost>(header, body,
                                                                              settings, found);
}

}  // namespace

const DigestLayout kRfc934Layout = FoundPostsLayout("RFC 934 encapsulation", IsRfc934Encapsulation);
