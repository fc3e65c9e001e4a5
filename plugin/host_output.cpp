/*
 * Implements the splitter's output interface on the host: Store reduces the host's integer result
 * to a bool, and Show maps an outcome's icon to a message box style.
 */
#include "plugin/host_output.h"

#include "digest/message_texts.h"
#include "plugin/host_api.h"
#include "plugin/plugin_texts.h"

HWND OwnerWindow = nullptr;

namespace {

UINT IconStyle(OutcomeIcon icon) {
  switch (icon) {
    case OutcomeIcon::kInformation:
      return MB_ICONINFORMATION;
    case OutcomeIcon::kWarning:
      return MB_ICONWARNING;
    case OutcomeIcon::kError:
      return MB_ICONERROR;
  }
  // MB_OK is 0, so the styles above also give a lone OK button; this one just has no icon.
  return MB_OK;
}

}  // namespace

int AppendSplitMessage(std::string_view message, const char* folderPath) {
  const int stored =
      HostApi.EDA_AppendMessage(0, message.data(), static_cast<int>(message.size()), folderPath, 0);
  // MessageBoxA returns only once the user closes the box, so the caller gets the 0 after that.
  if (stored == 0) MessageBoxA(nullptr, kStoreRefusedText, kResultTitle, MB_OK);
  return stored;
}

bool HostOutput::Store(std::string_view message) {
  // The object keeps only the pointer, so the folder path's characters must outlive it.
  return AppendSplitMessage(message, folderPath_) != 0;
}

void HostOutput::Show(const Outcome& outcome) {
  MessageBoxA(OwnerWindow, outcome.text, outcome.title, IconStyle(outcome.icon));
}
