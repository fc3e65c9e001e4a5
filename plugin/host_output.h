// The split's output as the host sees it: each message appended to the current folder
// with EDA_AppendMessage, each outcome shown in a message box owned by the host's window.
#pragma once

#include <string_view>

#include "digest/split_output.h"
#include "win32_stand_in/win32_api.h"

// The window that owns the plug-in's message boxes; set by the split command.
extern HWND OwnerWindow;

// Hands one finished message to the host; `message` is NUL-terminated. When the host
// refuses it, says so in an "NG" box that has no owner window. Returns the host's result:
// non-zero when it stored the message.
int AppendSplitMessage(std::string_view message, const char* folderPath);

class HostOutput final : public SplitOutput {
 public:
  explicit HostOutput(const char* folderPath) : folderPath_(folderPath) {}

  bool Store(std::string_view message) override;
  void Show(const Outcome& outcome) override;

 private:
  const char* folderPath_;
};
