/*
 * Keeps one recorder for the whole process, which the fake message box and the store callback both
 * write to and where a test reads what a split did. InstallRecordingHost has to run before
 * SplitCopy, since it clears the recorder and puts RecordStore in the host table. The box builders
 * give values to compare with the recorded boxes.
 */
#include "tests/recording_host.h"

#include <cstring>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/host_api.h"

namespace {

RecordingHost recorder;

int RecordStore(int, const char* text, int length, const char* folderPath, int) {
  recorder.stores.push_back({std::string(text, static_cast<std::size_t>(length)), folderPath});
  // The host is handed a NUL-terminated text: its length must be that of the C string.
  if (std::strlen(text) != static_cast<std::size_t>(length)) return 0;
  // The store is already recorded here, so size() is its 1-based number: with refusedStores {2},
  // the second call returns 0.
  return recorder.refusedStores.contains(static_cast<int>(recorder.stores.size())) ? 0 : 1;
}

}  // namespace

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  recorder.boxes.push_back({owner, text, title, style});
  return IDOK;
}

extern "C" BOOL AppendMenuA(HMENU, UINT, UINT_PTR, LPCSTR) { return TRUE; }

std::vector<std::string> RecordingHost::Messages() const {
  std::vector<std::string> messages;
  for (const RecordedStore& store : stores) messages.push_back(store.message);
  return messages;
}

RecordingHost& InstallRecordingHost() {
  // This clears refusedStores too, so a test names its refusals after this call.
  recorder = RecordingHost{};
  HostApi = HostApiTable{};
  HostApi.EDA_AppendMessage = RecordStore;
  SubjectPrefix[0] = '\0';
  OwnerWindow = nullptr;
  return recorder;
}

HWND TestOwnerWindow() { return reinterpret_cast<HWND>(0x1234); }

void SplitCopy(std::string_view message) {
  std::string copy(message);
  OwnerWindow = TestOwnerWindow();
  SplitDigestMessage("inbox", copy.data(), copy.size() + 1);
}

RecordedBox CountBox(int count) {
  char text[128];
  std::snprintf(text, sizeof text, kSplitCountFormat, count);
  return {TestOwnerWindow(), text, kResultTitle, MB_ICONINFORMATION};
}

RecordedBox NotADigestBox() {
  return {TestOwnerWindow(), kNotADigestText, kResultTitle, MB_ICONWARNING};
}
