// Feeds arbitrary bytes to the split driver, as the split command would hand them over,
// with the build's detection settings, to an output that records and checks everything it
// is given:
// - the text is copied into a block of exactly its length and NUL (AddressSanitizer then
//   catches any read past the NUL and any write past a buffer);
// - every message stored is as long as its NUL-terminated text, and not empty;
// - the count reported equals the number of messages stored, and at most one outcome is
//   shown;
// - the call terminates (libFuzzer's timeout).
// The first byte chooses which stores the output refuses, so that path runs too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/settings_file.h"

namespace {

class CheckingOutput final : public SplitOutput {
 public:
  explicit CheckingOutput(unsigned refusalPattern) : refusalPattern_(refusalPattern) {}

  bool Store(std::string_view message) override {
    if (message.empty() || std::strlen(message.data()) != message.size()) std::abort();
    ++stored;
    return ((refusalPattern_ >> (stored % 8)) & 1) == 0;
  }
  void Show(const Outcome& outcome) override { shown.push_back(outcome.text); }

  int stored = 0;
  std::vector<std::string> shown;

 private:
  unsigned refusalPattern_;
};

// The count of messages made in a "%d 個のメッセージにばらしました" text, alone or followed
// by the count the digest states, or -1 for another text.
int CountIn(const std::string& text) {
  const std::string_view suffix = kSplitCountFormat + 2;  // after "%d"
  char* afterNumber = nullptr;
  const long count = std::strtol(text.c_str(), &afterNumber, 10);
  if (afterNumber == text.c_str() || !std::string_view(afterNumber).starts_with(suffix)) return -1;
  return static_cast<int>(count);
}

const DetectionSettings kSettings = DefaultDetectionSettings();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingOutput output(size > 0 ? data[0] : 0);

  // The host hands over the text up to its first NUL.
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::size_t length = strnlen(bytes, size);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  SplitDigestMessage(copy, length + 1, kSettings, output);
  std::free(copy);

  if (output.shown.size() > 1) std::abort();
  const int reported = output.shown.empty() ? -1 : CountIn(output.shown[0]);
  if (reported >= 0 && reported != output.stored) std::abort();
  if (reported < 0 && output.stored != 0) std::abort();
  return 0;
}
