// Digests made by the real producers (GNU Mailman's MIME and plain digests, nmh's
// "forw -digest", "forw" and "forw -mime", mlmmj's and SmartList's MIME digests) and by the
// generators of the forms Debian lacks (Mailman 2.1, fml 4, ezmlm-idx; fml's in each form
// also as tests/producers/make-fml-sample writes them), committed under
// tests/producers/samples/, and ordinary messages that carry some of a digest's marks,
// split by the host end to end: natively and under Wine alike. Each sample's split/ holds the messages it must give,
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

class ProducerSamples : public HostProgram {
 protected:
  // Splits each named sample and compares what is stored with the sample's split/.
  void ExpectSamplesSplitIntoTheirPosts(const std::vector<std::string>& names) {
    const fs::path samples = SourceFile("tests/producers/samples");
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
};

TEST_F(ProducerSamples, RealProducersDigestsSplitIntoExactlyTheirPosts) {
  ExpectSamplesSplitIntoTheirPosts({"mailman-mime", "mailman-plain", "mailman-plain-ascii",
                                    "nmh-digest", "nmh-forward", "nmh-mime", "nmh-mime-comment",
                                    "mlmmj-mime", "fml-matome-gz", "fml-matome-u",
                                    "fml-matome-b", "fml-matome-mp"});
}

// The digests of Japanese lists: Mailman 2.1's, fml 4's in five forms, ezmlm-idx's RFC 1153
// form and SmartList's MIME digest.
TEST_F(ProducerSamples, JapaneseListDigestsSplitIntoExactlyTheirPosts) {
  ExpectSamplesSplitIntoTheirPosts({"mailman21-ja-plain", "mailman21-ja-mime", "fml-u", "fml-b",
                                    "fml-d", "fml-mp", "fml-gz", "ezmlm-r", "smartlist-mime"});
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

// A real producer's digest with its last post taken out, as a splitter that loses one
// would read it: the digest still says how many it holds.
std::string WithoutLastMimePost(std::string digest) {
  const std::size_t digestType = digest.find("multipart/digest;");
  const std::size_t boundaryStart = digest.find("boundary=\"", digestType) + 10;
  const std::string delimiter =
      "--" + digest.substr(boundaryStart, digest.find('"', boundaryStart) - boundaryStart);
  const std::size_t close = digest.find(delimiter + "--");
  const std::size_t lastPart = digest.rfind(delimiter + "\r\n", close);
  return digest.erase(lastPart, close - lastPart);
}

std::string WithoutLastPlainPost(std::string digest, int last) {
  const std::string separator = std::string(30, '-') + "\r\n\r\n";
  const std::size_t post = digest.find("Message: " + std::to_string(last) + "\r\n");
  const std::size_t end = digest.find(separator, post) + separator.size();
  return digest.erase(post, end - post);
}

TEST_F(HostProgram, RealDigestSplitShortOfAPostSaysBothCounts) {
  const auto sample = [&](const std::string& name) {
    return ReadFile(SourceFile("tests/producers/samples/" + name + "/digest.eml"));
  };
  const struct {
    const char* name;
    std::string digest;
    std::string err;
    std::size_t stored;
  } cases[] = {
      {"Mailman MIME digest: its description", WithoutLastMimePost(sample("mailman-mime")),
       "result (warning): 13 個のメッセージにばらしました。ダイジェストには 14 通とあります\n", 13},
      {"Mailman plain digest: its numbered topics",
       WithoutLastPlainPost(sample("mailman-plain-ascii"), 4),
       "result (warning): 3 個のメッセージにばらしました。ダイジェストには 4 通とあります\r\n"
       "目次の 4 番のメッセージが見つかりません: a post with an attachment (Poster 14)\n",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("maildir"));
    WriteFile(Path("short.eml"), c.digest);
    const HostRun run = Host("split --folder maildir short.eml");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(StoredMessages().size(), c.stored);
  }
}

}  // namespace
