#include "digest/split_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digest/message_texts.h"
#include "tests/digest_fixtures.h"
#include "tests/recording_output.h"

namespace {

TEST(SplitDigestMessage, OutcomeOfEachKindOfMessage) {
  const struct {
    const char* name;
    std::string message;
    std::vector<RecordedOutcome> outcomes;
    std::size_t stores;
  } cases[] = {
      {"no empty line: silent",
       "From: x\r\nTo: abc@" + kListServiceDomainA + "\r\nSubject: [abc] d\r\n",
       {},
       0},
      {"not a digest",
       "From: x\r\nTo: me@home.jp\r\n\r\n" + ListPost(1, "s", "b") + ListSeparator(),
       {NotADigestOutcome()},
       0},
      {"list-service header and empty line only: count 0",
       ListDigestHeader(),
       {CountOutcome(0)},
       0},
      {"mailing-list digest without posts: count 0",
       MailDigestHeader() + "no posts\r\n",
       {CountOutcome(0)},
       0},
      {"two posts",
       ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d"),
       {CountOutcome(2)},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    SplitCopy(c.message);
    EXPECT_EQ(output.outcomes, c.outcomes);
    EXPECT_EQ(output.stores.size(), c.stores);
  }
}

TEST(SplitDigestMessage, CountTextIsShiftJis) {
  RecordingOutput& output = InstallRecordingOutput();
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  ASSERT_EQ(output.outcomes.size(), 1u);
  // 3 個のメッセージにばらしました
  EXPECT_EQ(output.outcomes[0].text,
            "3 \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7"
            "\x82\xb5\x82\xdc\x82\xb5\x82\xbd");
  EXPECT_EQ(output.outcomes[0].title, "result");
  EXPECT_EQ(output.outcomes[0].icon, OutcomeIcon::kInformation);
}

TEST(SplitDigestMessage, RefusedStoreCountsAndTheSplitGoesOn) {
  RecordingOutput& output = InstallRecordingOutput();
  output.refusedStores = {2};
  SplitCopy(ListDigestHeader() + ListPost(1, "a", "b") + ListPost(2, "c", "d") +
            ListPost(3, "e", "f"));
  EXPECT_EQ(output.stores.size(), 3u);
  EXPECT_EQ(output.outcomes, std::vector<RecordedOutcome>{CountOutcome(3)})
      << "the count includes the refused message";
}

TEST(SplitDigestMessage, DetectsWithTheSettingsItIsGiven) {
  const std::string digest = "From: x\r\nTo: l@lists.example\r\nSubject: [l] d\r\n\r\n" +
                             ListPost(1, "a", "b") + ListSeparator();
  const struct {
    const char* name;
    DetectionSettings settings;
    std::vector<RecordedOutcome> outcomes;
  } cases[] = {
      {"the build's settings do not know the list", BuildSettings(), {NotADigestOutcome()}},
      {"settings that name its domain", {{"@lists.example"}, {}}, {CountOutcome(1)}},
      {"settings that name it as a mailing list", {{}, {"l@lists.example"}}, {CountOutcome(0)}},
      {"no settings at all", {}, {NotADigestOutcome()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput& output = InstallRecordingOutput();
    std::string copy = digest;
    SplitDigestMessage(copy.data(), copy.size() + 1, c.settings, output);
    EXPECT_EQ(output.outcomes, c.outcomes);
  }
}

TEST(SplitDigestMessage, CutsTheHeaderOffInTheCopy) {
  RecordingOutput& output = InstallRecordingOutput();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  SplitDigestMessage(copy.data(), copy.size() + 1, BuildSettings(), output);
  EXPECT_EQ(std::string(copy.c_str()), ListDigestHeader().substr(0, ListDigestHeader().size() - 2));
}

TEST(SplitDigestMessage, SizeThatDoesNotEndAtTheNulIsRefused) {
  RecordingOutput& output = InstallRecordingOutput();
  std::string copy = ListDigestHeader() + ListPost(1, "a", "b");
  // One short: its last byte is no NUL.
  SplitDigestMessage(copy.data(), copy.size(), BuildSettings(), output);
  EXPECT_TRUE(output.outcomes.empty());
  EXPECT_TRUE(output.stores.empty());
}

}  // namespace
