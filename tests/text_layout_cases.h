// Cases for the plain-text digest layouts: a text, and the posts found in it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest/layouts/text_digest.h"
#include "tests/text_fixtures.h"

struct TextLayoutCase {
  const char* name;
  std::string text;  // LF line ends; each case runs with CR LF and with LF
  std::optional<std::vector<std::string>> posts;  // none: not this layout
  bool dashStuffed = false;
};

using FindTextPosts = std::optional<TextDigestPosts> (*)(std::string_view);
using IsDashStuffed = bool (*)(const std::vector<std::string_view>& posts);

// With `isDashStuffed`, each case's posts are also told dash-stuffed or not by it.
inline void ExpectTextPosts(FindTextPosts find, const std::vector<TextLayoutCase>& cases,
                            IsDashStuffed isDashStuffed = nullptr) {
  for (const TextLayoutCase& c : cases) {
    for (const bool crlf : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : " (LF)"));
      const auto lineEnds = [crlf](const std::string& text) { return crlf ? Crlf(text) : text; };
      const std::string text = lineEnds(c.text);
      const std::optional<TextDigestPosts> found = find(text);
      ASSERT_EQ(found.has_value(), c.posts.has_value());
      if (!found) continue;
      std::vector<std::string> expected;
      for (const std::string& post : *c.posts) expected.push_back(lineEnds(post));
      EXPECT_EQ(Strings(found->posts), expected);
      if (isDashStuffed != nullptr) {
        EXPECT_EQ(isDashStuffed(found->posts), c.dashStuffed);
      }
    }
  }
}
