// Feeds arbitrary bytes to the split driver, as the split command would hand them over,
// through a host that records and checks everything it is given:
// - the text is copied into a block of exactly its length and NUL (AddressSanitizer then
//   catches any read past the NUL and any write past a buffer);
// - every message handed to the host is as long as its NUL-terminated text;
// - the count reported equals the number of messages handed over;
// - the call terminates (libFuzzer's timeout).
// The first byte chooses which stores the host refuses, so the "NG" path runs too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/host_api.h"

namespace {

int appended = 0;
unsigned refusalPattern = 0;
std::vector<std::string> boxTexts;

int RecordStore(int, const char* text, int length, const char* folderPath, int) {
  if (length < 0 || std::strlen(text) != static_cast<std::size_t>(length)) std::abort();
  if (std::strcmp(folderPath, "folder") != 0) std::abort();
  ++appended;
  return (refusalPattern >> (appended % 8)) & 1 ? 0 : 1;
}

// The count in a "%d 個のメッセージにばらしました" box, or -1 for another box.
int CountIn(const std::string& text) {
  const std::string suffix = kSplitCountFormat + 2;  // after "%d"
  if (text.size() <= suffix.size() || !text.ends_with(suffix)) return -1;
  return std::atoi(text.c_str());
}

}  // namespace

extern "C" int MessageBoxA(HWND, LPCSTR text, LPCSTR, UINT) {
  boxTexts.push_back(text);
  return IDOK;
}

extern "C" BOOL AppendMenuA(HMENU, UINT, UINT_PTR, LPCSTR) { return TRUE; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HostApi.EDA_AppendMessage = RecordStore;
  refusalPattern = size > 0 ? data[0] : 0;
  appended = 0;
  boxTexts.clear();

  // The host hands over the text up to its first NUL.
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::size_t length = strnlen(bytes, size);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  SplitDigestMessage("folder", copy, length + 1);
  std::free(copy);

  int reported = -1;
  for (const std::string& text : boxTexts) {
    if (CountIn(text) >= 0) reported = CountIn(text);
  }
  if (reported >= 0 && reported != appended) std::abort();
  if (reported < 0 && appended != 0) std::abort();
  return 0;
}
