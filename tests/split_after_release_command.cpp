// A faulty split command, for the tests of the host: it releases the host's text and splits
// that text afterwards, instead of a copy made before the release. The host's text is
// valid only until it is released, so against a host that keeps its side of the contract
// this command must fail.
#include <cstring>

#include "digest/split_driver.h"
#include "plugin/host_api.h"
#include "plugin/host_output.h"
#include "plugin/settings_file.h"
#include "plugin/split_command.h"

void RunSplitCommand() {
  HWND unused = nullptr;
  HostApi.EDA_GetStaticWindows(&OwnerWindow, &unused, &unused, &unused, &unused);
  char folderPath[kHostPathSize] = {};
  HostApi.EDA_GetCurrentCtxpath(folderPath);
  HostApi.EDA_OpenAllThread();
  char messagePath[kHostPathSize] = {};
  if (HostApi.EDA_GetMessageCount(1) != 1 ||
      HostApi.EDA_GetNextMessagePath(-1, messagePath, 1) < 0) {
    return;
  }
  char* text = HostApi.EDA_GetMessage(messagePath);
  if (text == nullptr) return;
  HostApi.EDA_ReleaseEdmaxBuffer();
  HostOutput output(folderPath);
  SplitDigestMessage(text, std::strlen(text) + 1, DefaultDetectionSettings(), output);
  HostApi.EDA_CloseAllThread();
}
