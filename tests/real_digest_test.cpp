// Digests made by the real producers (GNU Mailman's MIME and plain digests, nmh's
// "forw -digest", "forw" and "forw -mime"), committed under tests/producers/samples/, and
// ordinary messages that carry some of a digest's marks, split by the host end to end:
// natively and under Wine alike. Each sample's split/ holds the messages it must give,
// checked against the posts that went in by tests/producers/check-samples.
#include "tests/host_program.h"

namespace {

const std::string kNotADigestBox = "result (warning): ばらし対象ではなさそうです\n";

std::vector<std::string> FilesIn(const fs::path& directory, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() == extension) names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The store decides the line ends it writes; the messages are compared without them.
std::string WithLfLineEnds(std::string text) {
  std::string lf;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) lf += text[at];
  }
  return lf;
}

std::vector<std::string> WithLfLineEnds(const std::vector<std::string>& messages) {
  std::vector<std::string> lf;
  for (const std::string& message : messages) lf.push_back(WithLfLineEnds(message));
  return lf;
}

TEST_F(HostProgram, RealProducersDigestsSplitIntoExactlyTheirPosts) {
  const fs::path samples = SourceFile("tests/producers/samples");
  const std::vector<std::string> names = {"mailman-mime",    "mailman-plain", "mailman-plain-ascii",
                                          "nmh-digest",      "nmh-forward",   "nmh-mime",
                                          "nmh-mime-comment"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<std::string> expected;
    for (const std::string& file : FilesIn(samples / name / "split", ".eml")) {
      expected.push_back(ReadFile(samples / name / "split" / file));
    }
    ASSERT_FALSE(expected.empty());
    const std::string digest =
        Bring("tests/producers/samples/" + name + "/digest.eml", name + ".eml");
    const std::string folder = name + "-maildir";
    const HostRun run = Host("split --folder " + folder + " " + digest);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "result (information): " + std::to_string(expected.size()) +
                           " 個のメッセージにばらしました\n");
    EXPECT_EQ(WithLfLineEnds(StoredMessages(folder)), WithLfLineEnds(expected));
  }
}

TEST_F(HostProgram, OrdinaryMessagesWithDigestMarksAreNotSplit) {
  const std::vector<std::string> names = FilesIn(SourceFile("tests/near_misses"), ".eml");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string message = Bring("tests/near_misses/" + name, name);
    const HostRun run = Host("split --folder maildir " + message);
    EXPECT_EQ(run.err, kNotADigestBox);
    EXPECT_TRUE(StoredMessages().empty());
  }
}

TEST_F(HostProgram, MemoryRunningOutWhileDecodingADigestShowsMallocNg) {
  // A base64 text body big enough that decoding it dwarfs every other allocation, with half
  // its size left once the host's text is released.
  constexpr std::size_t kSize = 48 << 20;
  std::string digest =
      "From: l@example.org\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64"
      "\r\n\r\n";
  const std::string line = std::string(76, 'Q') + "\r\n";
  while (digest.size() < kSize) digest += line;
  WriteFile(Path("big.eml"), digest);
  const HostRun run = Host("split --folder maildir big.eml",
                           {{"TESSARUNE_TEST_HEAP_LIMIT_AT_RELEASE", std::to_string(kSize / 2)}});
  if (run.err.find("cannot be set") != std::string::npos) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "result (error): malloc NG\n");
  EXPECT_TRUE(StoredMessages().empty());
}

}  // namespace
