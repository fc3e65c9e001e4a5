// How the host reads a selected message before the plug-in sees it: a regular file through
// its mapping, a stream block by block. Either way the text the plug-in is handed is the
// file's with each bare LF made CR LF, and nothing else changed, wherever the line ends
// fall. Each case compares what is stored from a file with what is stored from its CR LF
// twin, so that it holds whatever form the store keeps line ends in.
#include "tests/fifo_writer.h"
#include "tests/host_program.h"

namespace {

const std::string kPostsStored = "result (information): 2 個のメッセージにばらしました\n";
// A stream is read in blocks of this size: the test host's, set small, so that a digest
// crosses a block without being tens of megabytes long.
constexpr std::size_t kStreamBlock = 4096;

std::string HyphenSeparator() { return "\r\n" + std::string(30, '-') + "\r\n\r\n"; }

// A mailing-list digest of two posts; `firstBody` is the first post's body, bytes as given.
std::string DigestWithBody(const std::string& firstBody) {
  return "From: x\r\nTo: " TESSARUNE_MAILING_LIST_ADDRESS "\r\nSubject: d\r\n\r\nTopics\r\n" +
         HyphenSeparator() + "Date: d1\r\n\r\n" + firstBody + HyphenSeparator() +
         "Date: d2\r\n\r\nlast\r\n";
}

// `text` with each LF that no CR precedes made CR LF.
std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
    converted += text[i];
  }
  return converted;
}

// A first body that puts `atBoundary` (two bytes) at the last byte of the stream's first
// block and the first byte of the next, between lines of CR LF and lines of bare LF.
std::string BodyAcrossTheBlock(const std::string& atBoundary) {
  const std::size_t before = DigestWithBody("").find("Date: d1\r\n\r\n") + 12;
  std::string body;
  while (before + body.size() + 100 < kStreamBlock - 1) body += std::string(98, 'a') + "\r\n";
  body += std::string(kStreamBlock - 1 - before - body.size(), 'b');
  return body + atBoundary + "after\nthe boundary\r\n";
}

class ReadPath : public HostProgram {
 protected:
  // The messages stored from `file`, given as a file or as a stream.
  std::vector<std::string> Split(const std::string& file, bool asStream) {
    fs::remove_all(Path("maildir"));
    std::unique_ptr<FifoWriter> writer;
    std::string arguments = file;
    std::string input = "/dev/null";
    if (asStream) {
      fs::remove(Path("stream.fifo"));
      writer = std::make_unique<FifoWriter>(Path("stream.fifo"), ReadFile(Path(file)), false);
      arguments = "-";
      input = "stream.fifo";
    }
    const HostRun run =
        Host("split --folder maildir " + arguments,
             {{"TESSARUNE_TEST_STREAM_BLOCK", std::to_string(kStreamBlock)}}, "", input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kPostsStored);
    return StoredMessages();
  }
};

TEST_F(ReadPath, BareLineFeedsBecomeCrLfAndNothingElseChanges) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"every line LF", "one\ntwo\n\nthree\n"},
      {"CR LF and LF mixed", "one\r\ntwo\nthree\r\n\nfour\r\n"},
      {"lone CR kept, CR CR LF kept", "a\rb\n\r\r\nc\r\r\n"},
      {"only CR LF", "one\r\ntwo\r\n"},
      {"CR LF across the stream's blocks", BodyAcrossTheBlock("\r\n")},
      {"bare LF first in the stream's second block", BodyAcrossTheBlock("b\n")},
      {"bare LF last in the stream's first block", BodyAcrossTheBlock("\nb")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string digest = DigestWithBody(c.body);
    WriteFile(Path("twin.eml"), WithCrLf(digest));
    WriteFile(Path("digest.eml"), digest);
    const std::vector<std::string> expected = Split("twin.eml", false);
    ASSERT_EQ(expected.size(), 2u);
    for (bool asStream : {false, true}) {
      SCOPED_TRACE(asStream ? "as a stream" : "as a file");
      EXPECT_EQ(Split("digest.eml", asStream), expected);
    }
  }
}

}  // namespace
