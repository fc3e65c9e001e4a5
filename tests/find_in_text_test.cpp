// The header search's edges: where the byte wanted (or the NUL) lies against the aligned
// blocks the SSE2 search reads, and against the short run the portable loop looks at before
// it hands over to the C library. Both builds run this: the native one and the one with the
// portable loop that the 32-bit Windows build has.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "digest/header_copy.h"

namespace {

constexpr std::size_t kLongestText = 200;
constexpr std::size_t kAlignments = 16;

TEST(FindInText, FindsTheFirstWantedByteOrTheNulWhereverItLies) {
  // One buffer of exactly the text and its NUL for each case, so that the sanitizer build
  // reports a read past the NUL's block.
  for (std::size_t start = 0; start < kAlignments; ++start) {
    for (std::size_t length = 0; length <= kLongestText; ++length) {
      for (const bool wantedInText : {false, true}) {
        // The wanted byte at every place it can be, or nowhere: then the NUL ends the search.
        for (std::size_t at = 0; at < (wantedInText ? length : 1); ++at) {
          std::string text(length, 'x');
          if (wantedInText) {
            text[at] = ':';
            if (at + 1 < length) text[at + 1] = ':';  // a later match is not the first
          }
          const auto buffer = std::make_unique<char[]>(start + length + 1);
          std::memcpy(buffer.get() + start, text.c_str(), length + 1);
          const char* read = buffer.get() + start;
          const std::size_t expected = wantedInText ? at : length;
          ASSERT_EQ(FindInText(read, ':') - read, static_cast<std::ptrdiff_t>(expected))
              << "text of " << length << " bytes at offset " << start << ", "
              << (wantedInText ? "colon at " + std::to_string(at) : std::string("no colon"));
        }
      }
    }
  }
}

}  // namespace
