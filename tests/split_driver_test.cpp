#include "digest/split_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/message_texts.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_host.h"

namespace {

TEST(SplitDigestMessage, BoxesForEachOutcome) {
  const struct {
    const char* name;
    std::string message;
    std::vector<RecordedBox> boxes;
    std::size_t stores;
  } cases[] = {
      {"no empty line: silent", "From: x\r\nTo: abc@egroups.co.jp\r\nSubject: [abc] d\r\n", {}, 0},
      {"not a digest",
       "From: x\r\nTo: me@home.jp\r\n\r\n" + ListPost(1, "s", "b") + ListSeparator(),
       {NotADigestBox()},
       0},
      {"list-service header and empty line only: count 0", ListDigestHeader(), {CountBox(0)}, 0},
      {"mailing-list digest without posts: count 0",
       MailDigestHeader() + "no posts\r\n",
       {CountBox(0)},
       0},
      {"two posts",
       ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d"),
       {CountBox(2)},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost& host = InstallRecordingHost();
    SplitCopy(c.message);
    EXPECT_EQ(host.boxes, c.boxes);
    EXPECT_EQ(host.stores.size(), c.stores);
  }
}

TEST(SplitDigestMessage, CountTextIsShiftJis) {
  RecordingHost& host = InstallRecordingHost();
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  ASSERT_EQ(host.boxes.size(), 1u);
  // 3 個のメッセージにばらしました
  EXPECT_EQ(host.boxes[0].text,
            "3 \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7"
            "\x82\xb5\x82\xdc\x82\xb5\x82\xbd");
  EXPECT_EQ(host.boxes[0].title, "result");
  EXPECT_EQ(host.boxes[0].owner, TestOwnerWindow());
}

TEST(SplitDigestMessage, RefusedStoreShowsUnownedNgAndTheSplitGoesOn) {
  RecordingHost& host = InstallRecordingHost();
  host.refusedStores = {2};
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  EXPECT_EQ(host.stores.size(), 3u);
  const std::vector<RecordedBox> expected = {{nullptr, "NG", "result", MB_OK}, CountBox(3)};
  EXPECT_EQ(host.boxes, expected) << "the count includes the refused message";
}

TEST(SplitDigestMessage, CutsTheHeaderOffInTheCopy) {
  InstallRecordingHost();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  SplitDigestMessage("inbox", copy.data(), copy.size() + 1);
  EXPECT_EQ(std::string(copy.c_str()), ListDigestHeader().substr(0, ListDigestHeader().size() - 2));
}

TEST(SplitDigestMessage, SizeThatDoesNotEndAtTheNulIsRefused) {
  RecordingHost& host = InstallRecordingHost();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  OwnerWindow = TestOwnerWindow();
  SplitDigestMessage("inbox", copy.data(), copy.size());  // one short: its last byte is no NUL
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.stores.empty());
}

}  // namespace
