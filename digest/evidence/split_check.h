// What the split of a digest found wrong, told to the user beside the count of messages
// made, so that a post lost, cut short or present twice is never taken for a digest split
// right: entries of the table of contents that name no post, posts it does not list,
// posts present twice, a digest whose end is missing or that ends inside its last post.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "digest/evidence/digest_contents.h"

struct SplitCheck {
  std::optional<ContentsDisagreement> contents;
  std::vector<std::pair<int, int>> twice;  // a post (from 1) and the earlier post it repeats
  bool endMissing = false;
  bool lastPostCut = false;

  bool AnythingWrong() const {
    return (contents && (!contents->missing.empty() || !contents->unlisted.empty())) ||
           !twice.empty() || endMissing || lastPostCut;
  }
};

// Checks the posts found (each from its header on) against the digest's table of contents
// `entries` and against one another.
SplitCheck CheckFoundPosts(const std::vector<ContentsEntry>& entries,
                           const std::vector<std::string_view>& posts);

// Whether a message as it is stored was cut short: its header does not end, or it is a
// multipart whose parts begin but whose closing delimiter is missing.
bool MessageLooksCut(std::string_view message);
