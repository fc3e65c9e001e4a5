#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/plugin_loader.h"

namespace {

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  // The step through a plain function pointer type keeps compilers from warning about a cast
  // between unrelated signatures.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  // The system loader delivers the loader notification itself; a module that refuses it
  // fails to load with ERROR_DLL_INIT_FAILED.
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    const DWORD code = GetLastError();
    error = code == ERROR_DLL_INIT_FAILED
                ? path + ": the plug-in refused to load (this host lacks a function it needs)"
                : path + ": cannot be loaded (Windows error " + std::to_string(code) + ")";
    return nullptr;
  }
  const auto handleEvent = Lookup<HandleEvent>(module, "EDH_OnHandleEvent");
  const auto cmdProc = Lookup<CmdProc>(module, "EDH_OnCmdProc");
  if (handleEvent == nullptr || cmdProc == nullptr) {
    error = path + ": not a plug-in module (it lacks an EDH_ entry point)";
    FreeLibrary(module);
    return nullptr;
  }
  RecordBoxesOf(module);
  return std::unique_ptr<PluginModule>(new PluginModule(module, handleEvent, cmdProc));
}

PluginModule::~PluginModule() { FreeLibrary(instance_); }

int PluginModule::OnHandleEvent(int event, int param, void* data) {
  return handleEvent_(nullptr, event, param, data);
}

void PluginModule::OnCmdProc(int command) { cmdProc_(nullptr, command); }

std::string DefaultPluginPath() {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string directory(program, length);
  // Both separators count: "C:\a/host.exe" gives "C:\a/".
  directory = directory.substr(0, directory.find_last_of("\\/") + 1);
  return directory + "tessarune.dll";
}
