// The separator searches look at one byte in every stride (a separator's length, or its
// run of hyphens) and so have edges at every offset within the stride and at the text's
// end: a separator is found wherever it lies, up to its last byte being the text's last,
// and one that the text's end cuts short is no separator and is not read past.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "digest/split_driver.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

struct SeparatorLayout {
  const char* name;
  std::string beforeBody;  // the digest up to the first post's body
  std::string separator;
  std::size_t stride;                              // how far apart the search looks
  char runByte;                                    // the byte the separator is mostly made of
  std::string (*stored)(const std::string& body);  // the first post as stored
};

std::string StoredMailPost(const std::string& body) { return MailPost(1, body); }
std::string StoredListPost(const std::string& body) { return ListPostSplit(1, "one", body); }

std::vector<SeparatorLayout> Layouts() {
  return {
      {"mailing-list", MailDigestHeader() + "Topics\r\n" + MailSeparator() + MailPost(1, ""),
       MailSeparator(), 30, '-', StoredMailPost},
      {"list-service", ListDigestHeader() + "Topics\r\n" + ListPost(1, "one", ""), ListSeparator(),
       ListSeparator().size(), '_', StoredListPost},
  };
}

// Splits `text` from a buffer of exactly its bytes and its NUL, so that a read past the
// NUL is one past the allocation (which the sanitizer build reports).
std::vector<std::string> SplitExactCopy(const std::string& text) {
  RecordingOutput& output = InstallRecordingOutput();
  const std::size_t size = text.size() + 1;
  const auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text.c_str(), size);
  SplitDigestMessage(copy.get(), size, BuildSettings(), output);
  return output.stores;
}

// Every length of body before the separator, over two strides: text that ends in a line
// end, as posts do, when it has room for one; and the separator's own run byte, which
// runs on into the separator (a line of it would make a separator of its own).
template <typename Check>
void ForEachBody(const SeparatorLayout& layout, Check check) {
  for (std::size_t length = 0; length <= 2 * layout.stride + 1; ++length) {
    std::string text(length, 'x');
    if (length >= 2) text.replace(length - 2, 2, "\r\n");
    check(text);
    check(std::string(length, layout.runByte));
  }
}

TEST(SeparatorSweep, ASeparatorEndingTheTextIsFoundAtEveryOffset) {
  for (const SeparatorLayout& layout : Layouts()) {
    ForEachBody(layout, [&](const std::string& body) {
      SCOPED_TRACE(std::string(layout.name) + ", body of " + std::to_string(body.size()) +
                   " bytes \"" + body.substr(0, 1) + "...\"");
      EXPECT_EQ(SplitExactCopy(layout.beforeBody + body + layout.separator),
                std::vector<std::string>{layout.stored(body)});
    });
  }
}

TEST(SeparatorSweep, ASeparatorCutShortByTheTextsEndIsPartOfTheBody) {
  for (const SeparatorLayout& layout : Layouts()) {
    for (std::size_t kept = 1; kept < layout.separator.size(); ++kept) {
      const std::string cut = layout.separator.substr(0, kept);
      ForEachBody(layout, [&](const std::string& body) {
        SCOPED_TRACE(std::string(layout.name) + ", body of " + std::to_string(body.size()) +
                     " bytes \"" + body.substr(0, 1) + "...\", separator cut after " +
                     std::to_string(kept) + " bytes");
        EXPECT_EQ(SplitExactCopy(layout.beforeBody + body + cut),
                  std::vector<std::string>{layout.stored(body + cut)});
      });
    }
  }
}

}  // namespace
