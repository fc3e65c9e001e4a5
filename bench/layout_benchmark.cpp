// How the time of the MIME, RFC 1153, RFC 934 and fml readers, and of a whole split through the
// layout table, grows with the text: each runs on texts built to be slow for it, at 2 MB and
// 16 MB, read from memory. Linear time means about 8x.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/mime_digest.h"
#include "digest/layouts/rfc1153_digest.h"
#include "digest/layouts/rfc934_digest.h"
#include "digest/layouts/text_digest.h"
#include "digest/mail/content_type.h"
#include "digest/mail/transfer_decoding.h"
#include "digest/mail/uuencoding.h"
#include "digest/split_driver.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// `unit` repeated up to `size` bytes, between `head` and `tail`.
std::string Repeat(const std::string& head, const std::string& unit, const std::string& tail,
                   std::size_t size) {
  // The unit is added only while it and the tail still fit, so the text ends less than one unit
  // short of `size`. Head and tail go in whatever their length. An empty unit would never end the
  // loop.
  std::string text = head;
  while (text.size() + unit.size() + tail.size() <= size) text += unit;
  return text + tail;
}

const std::string kHyphens30(30, '-');
// Starts with its own rule, so whatever a case puts before it must end its line. It is built from
// kHyphens30, which has to stay defined above it.
const std::string kTrailer = kHyphens30 + "\r\n\r\nEnd of Test Digest\r\n*****\r\n";

// One row of the benchmark: `make` builds a text of about the size asked for, and `run` is the
// timed work on it. The name becomes part of the benchmark's name, so it must be unique.
struct Case {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::function<std::size_t(const std::string&)> run;  // returns something to keep
};

// A text that is not recognised gives 0 just as one without posts would. The count only keeps the
// result in use and is not checked.
std::size_t Rfc1153(const std::string& text) {
  const auto found = FindRfc1153Posts(text);
  return found ? found->posts.size() : 0;
}

std::size_t Rfc934(const std::string& text) {
  const auto found = FindRfc934Posts(text);
  return found ? found->posts.size() : 0;
}

std::size_t FmlMbox(const std::string& text) {
  const auto found = FindFmlMboxPosts(text);
  return found ? found->posts.size() : 0;
}

const std::string kFmlFromLine = "From admin@example.org Mon, 21 Dec 2026 19:15:56 +0900\r\n";

std::size_t Mime(const std::string& text) {
  // The header keeps its last line's CR LF and the body starts after the empty line: in "A:
  // b\r\n\r\nx" the find gives 4, the header is the first 6 bytes and the body starts at 8. The
  // text must hold an empty line, since npos + 2 wraps round to 1.
  const std::size_t headerEnd = text.find("\r\n\r\n") + 2;
  const auto found = FindMimeDigestPosts(std::string_view(text).substr(0, headerEnd),
                                         std::string_view(text).substr(headerEnd + 2));
  return found ? found->size() : 0;
}

// Adds up the sizes of the messages and keeps none of their bytes, so that no cost of storing
// enters the time.
class CountingOutput final : public SplitOutput {
 public:
  bool Store(std::string_view message) override {
    stored += message.size();
    return true;
  }
  void Show(const Outcome& /*outcome*/) override {}
  std::size_t stored = 0;
};

// The whole split through the layout table, as the split command runs it, of a copy.
std::size_t SplitWhole(const std::string& text) {
  // The split writes into its buffer, and the same text serves every iteration. The copy is made
  // within the timed work, so its own linear cost is part of the figure.
  std::string copy = text;
  CountingOutput output;
  // The size passed counts the string's closing NUL. The settings hold no domain or address, so
  // layouts that look for those in the header find nothing to match.
  SplitDigestMessage(copy.data(), copy.size() + 1, DetectionSettings{}, output);
  return output.stored;
}

// A multipart/mixed nested as deep as it is followed, each level holding the rest.
std::string DeepMultipart(std::size_t size) {
  const int levels = kMaxMultipartNesting;
  std::string open, close;
  // With two levels, `open` has --b0 announcing b1, then --b1 announcing b2. `close` grows at its
  // front, so --b1-- comes before --b0--, the innermost first.
  for (int level = 0; level < levels; ++level) {
    // Appended, not "b" + std::to_string(...): GCC 12 warns falsely about that at -O3.
    const std::string boundary = std::string("b").append(std::to_string(level));
    const std::string inner = std::string("b").append(std::to_string(level + 1));
    open += "--" + boundary + "\r\nContent-Type: multipart/mixed; boundary=" + inner + "\r\n\r\n";
    close = "\r\n--" + boundary + "--\r\n" + close;
  }
  // The repeated parts use the boundary that the last level announced, b2 for two levels. It gets
  // no closing line of its own: the enclosing level's delimiter ends it.
  const std::string part = "--b" + std::to_string(levels) +
                           "\r\nContent-Type: message/rfc822\r\n\r\nFrom: a\r\n\r\nx\r\n";
  return Repeat("Content-Type: multipart/mixed; boundary=b0\r\n\r\n" + open, part, close, size);
}

const std::vector<Case>& Cases() {
  // Static, because the registered benchmarks keep pointers to these rows until they have run.
  static const std::vector<Case> cases = {
      {"rfc1153/look-alike-sections",
       [](std::size_t size) {
         // After one real post, each rule is followed by lines that look like a header but have no
         // From, so every rule invites a check that comes to nothing.
         return Repeat(std::string(70, '-') + "\r\n\r\nMessage: 1\r\nFrom: a\r\n\r\nx\r\n",
                       kHyphens30 + "\r\n\r\nNote: no From\r\nX: y\r\n\r\n", kTrailer, size);
       },
       Rfc1153},
      {"rfc1153/hyphen-lines",
       [](std::size_t size) { return Repeat("", kHyphens30 + "\r\n", kTrailer, size); }, Rfc1153},
      {"rfc1153/numbered-posts",
       [](std::size_t size) {
         std::string text = std::string(70, '-') + "\r\n\r\n";
         // The number's digits make the posts differ in length, so Repeat cannot build this text.
         // The 80 bytes held back are roughly one post and the ending.
         for (int n = 1; text.size() + 80 < size; ++n) {
           text += "Message: " + std::to_string(n) + "\r\nFrom: a\r\n\r\nbody\r\n\r\n" +
                   kHyphens30 + "\r\n\r\n";
         }
         // The last post already ended with a rule and an empty line, so only the closing lines
         // are added here, not kTrailer.
         return text + "End of Test Digest\r\n*****\r\n";
       },
       Rfc1153},
      {"rfc934/boundaries-and-headers",
       [](std::size_t size) {
         return Repeat("", "-m\r\n\r\nFrom: a\r\nX: b\r\n", "-end\r\n", size);
       },
       Rfc934},
      {"rfc934/header-block-cut-by-text",
       [](std::size_t size) {
         // The fields run on for nearly the whole text with no empty line to end them, until a
         // line that is no field cuts the block off.
         return Repeat("-start\r\n\r\n", "From: a\r\n", "text\r\n-end\r\n", size);
       },
       Rfc934},
      {"fml/articles",
       [](std::size_t size) {
         return Repeat("", kFmlFromLine + "From: a\r\nX-Mail-Count: 1\r\n\r\nx\r\n", "", size);
       },
       FmlMbox},
      {"fml/from-lines-in-articles",
       [](std::size_t size) {
         // Only the first article has a complete header. Each later From line is followed by two
         // fields and then plain text instead of an empty line.
         return Repeat(kFmlFromLine + "From: a\r\n\r\n", kFmlFromLine + "X: b\r\nY: c\r\nz\r\n", "",
                       size);
       },
       FmlMbox},
      {"uudecode/lines",
       [](std::size_t size) {
         // "M" announces 45 bytes, which is what 60 characters of 6 bits hold. The closing lines
         // matter: the result is dereferenced without a check, so the text must decode.
         return Repeat("begin 600 matome.gz\r\n", "M" + std::string(60, '0') + "\r\n",
                       "`\r\nend\r\n", size);
       },
       [](const std::string& text) { return DecodeUuencodedFile(text)->size(); }},
      {"mime/delimiter-like-lines",
       [](std::size_t size) {
         // Each line differs from the delimiter only in its last letter, so a comparison has to go
         // nearly to the end before it fails.
         return Repeat(
             "Content-Type: multipart/digest; boundary=bbbbbbbbbb\r\n\r\n--bbbbbbbbbb\r\n",
             "--bbbbbbbbbx\r\n", "--bbbbbbbbbb--\r\n", size);
       },
       Mime},
      {"mime/deepest-nesting", DeepMultipart, Mime},
      {"split/plain-digest-posts",
       [](std::size_t size) {
         std::string text = "Subject: d\r\n\r\n" + std::string(70, '-') + "\r\n\r\n";
         for (int n = 1; text.size() + 120 < size; ++n) {
           // Each post declares a multipart type, so the split also meets a Content-Type in every
           // message it makes.
           text += "Message: " + std::to_string(n) +
                   "\r\nFrom: a\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\nbody\r\n\r\n" +
                   kHyphens30 + "\r\n\r\n";
         }
         return text + "End of Test Digest\r\n*****\r\n";
       },
       SplitWhole},
      {"content-type/many-parameters",
       [](std::size_t size) {
         // Section 1 of the boundary is repeated throughout and section 0 comes last, so the value
         // cannot be put together before the whole field has been read. Quoted values and comments
         // are mixed in.
         return Repeat("multipart/mixed", "; boundary*1=x; b=\"y\" (c)", "; boundary*0=z", size);
       },
       [](const std::string& text) {
         return ParseContentType(text)->Parameter("boundary")->size();
       }},
      {"decode/base64",
       [](std::size_t size) {
         return Repeat("", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\r\n", "", size);
       },
       [](const std::string& text) { return DecodeBase64(text).size(); }},
      {"decode/quoted-printable",
       [](std::size_t size) { return Repeat("", "=E3=81=82 =\r\n", "", size); },
       [](const std::string& text) { return DecodeQuotedPrintable(text).size(); }},
      {"unstuff/dash-lines", [](std::size_t size) { return Repeat("", "- - -\r\n", "", size); },
       [](const std::string& text) { return UnstuffDashes(text).size(); }},
  };
  return cases;
}

// The benchmarks hold pointers to the strings, which stay where they are when the vector grows
// because each is allocated on its own.
std::vector<std::unique_ptr<std::string>> texts;

// Each run starts with the caches emptied, so that both sizes are read from memory.
void Run(benchmark::State& state, const Case* c, const std::string* text) {
  for (auto _ : state) {
    // Emptying the caches writes 64 MB, far more than the smaller text, so it must stay outside
    // the timed part.
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(c->run(*text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

class GrowthReporter : public MedianReporter {
 public:
  void PrintGrowth() {
    std::printf("\ntime at 16 MB / time at 2 MB, fastest runs (8x the input; target: at most 9)\n");
    for (const Case& c : Cases()) {
      // These names must be spelled as main registers them. A case that a filter left out has no
      // times, and PrintRatio then prints no line for it.
      const std::string name = c.name;
      PrintRatio(name, name + "/16MB", name + "/2MB", kFastest);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Freed blocks stay in the process, so every run reuses the pages of the last one's
  // output, and page faults do not blur the growth figures.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  for (const Case& c : Cases()) {
    // Every text is made before the first run and kept to the end, so each case takes about 18 MB
    // of memory throughout.
    for (std::size_t size : {2 * kMegabyte, 16 * kMegabyte}) {
      texts.push_back(std::make_unique<std::string>(c.make(size)));
      const std::string name = std::string(c.name) + "/" + std::to_string(size / kMegabyte) + "MB";
      benchmark::RegisterBenchmark(name.c_str(), Run, &c, texts.back().get())
          ->Unit(benchmark::kMillisecond)
          ->Iterations(20)
          ->Repetitions(5)
          ->ComputeStatistics(kFastest, Fastest)
          ->ReportAggregatesOnly(true);
    }
  }
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The times are gathered while the benchmarks report, so the ratios can be printed only after
  // they have run.
  reporter.PrintGrowth();
  benchmark::Shutdown();
  return 0;
}
