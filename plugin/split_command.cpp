#include "plugin/split_command.h"

#include <cstdlib>
#include <cstring>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/host_api.h"
#include "plugin/plugin_texts.h"

void RunSplitCommand() {
  if (HostApi.EDA_IsCommunicatingNow() != 0) return;

  HWND unused = nullptr;
  HostApi.EDA_GetStaticWindows(&OwnerWindow, &unused, &unused, &unused, &unused);
  char folderPath[kHostPathSize] = {};
  HostApi.EDA_GetCurrentCtxpath(folderPath);
  folderPath[kHostPathSize - 1] = '\0';
  // Opened before the selection is checked; the refusals below leave them open.
  HostApi.EDA_OpenAllThread();

  if (HostApi.EDA_GetMessageCount(1) != 1) {
    MessageBoxA(OwnerWindow, kSelectOneMessageText, kErrorTitle, MB_ICONWARNING);
    return;
  }
  char messagePath[kHostPathSize] = {};
  if (HostApi.EDA_GetNextMessagePath(-1, messagePath, 1) < 0) {
    MessageBoxA(OwnerWindow, kMessagePathFailedText, kErrorTitle, MB_ICONERROR);
    return;
  }
  messagePath[kHostPathSize - 1] = '\0';
  const char* hostText = HostApi.EDA_GetMessage(messagePath);
  if (hostText == nullptr) {
    MessageBoxA(OwnerWindow, kMessageTextFailedText, kResultTitle, MB_ICONERROR);
    return;
  }

  // The host's text is valid only until it is released: split a copy.
  const std::size_t length = std::strlen(hostText) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  if (copy == nullptr) {
    MessageBoxA(OwnerWindow, kMallocFailedText, kResultTitle, MB_ICONERROR);
    HostApi.EDA_ReleaseEdmaxBuffer();
    return;
  }
  std::memcpy(copy, hostText, length);
  HostApi.EDA_ReleaseEdmaxBuffer();

  SplitDigestMessage(folderPath, copy, length);
  std::free(copy);
  HostApi.EDA_CloseAllThread();
}
