// Loading the plug-in module the way the system loader does: load it, deliver the loader
// notification, and unload it again when it refuses.
#pragma once

#include <memory>
#include <string>

#include "win32_stand_in/win32_api.h"

class PluginModule {
 public:
  // Null on failure, with `error` saying why.
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
  ~PluginModule();

  HINSTANCE Instance() const { return instance_; }
  int OnHandleEvent(int event, int param, void* data);
  void OnCmdProc(int command);

 private:
  using HandleEvent = int (*)(void*, int, int, void*);
  using CmdProc = void (*)(void*, int);
  PluginModule(HINSTANCE instance, HandleEvent handleEvent, CmdProc cmdProc)
      : instance_(instance), handleEvent_(handleEvent), cmdProc_(cmdProc) {}

  HINSTANCE instance_;
  HandleEvent handleEvent_;
  CmdProc cmdProc_;
};

// The module file that sits beside the host program.
std::string DefaultPluginPath();
