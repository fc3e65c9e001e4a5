#include "plugin/split_command.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "digest/message_texts.h"
#include "digest/split_driver.h"
#include "plugin/host_api.h"
#include "plugin/host_output.h"
#include "plugin/plugin_module.h"
#include "plugin/plugin_texts.h"
#include "plugin/settings_file.h"

namespace {

// The detection settings for this command, read now, so that a changed file counts from
// the next command on. When the settings file cannot be used, shows why and returns false.
bool ReadDetectionSettings(DetectionSettings& settings) {
  try {
    SettingsInForce in = ReadSettings(LocateSettingsFile(ModuleFilePath()), WhenMissing::kDefaults);
    if (in.fault) {
      std::string text = kSettingsFaultText;
      text += ": ";
      text += DescribeFault(in);
      MessageBoxA(OwnerWindow, text.c_str(), kErrorTitle, MB_ICONERROR);
      return false;
    }
    settings = std::move(in.settings);
    return true;
  } catch (const std::bad_alloc&) {
    MessageBoxA(OwnerWindow, kMallocFailedText, kResultTitle, MB_ICONERROR);
    return false;
  }
}

}  // namespace

void RunSplitCommand() {
  if (HostApi.EDA_IsCommunicatingNow() != 0) return;

  HWND unused = nullptr;
  HostApi.EDA_GetStaticWindows(&OwnerWindow, &unused, &unused, &unused, &unused);
  // Before the host is asked for anything: a command refused here leaves it untouched.
  DetectionSettings settings;
  if (!ReadDetectionSettings(settings)) return;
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

  HostOutput output(folderPath);
  SplitDigestMessage(copy, length, settings, output);
  std::free(copy);
  HostApi.EDA_CloseAllThread();
}
