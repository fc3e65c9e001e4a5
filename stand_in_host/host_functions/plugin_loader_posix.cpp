/*
 * Loads a plug-in module through the dynamic linker and delivers by hand the notifications that a
 * Windows loader would send. Load looks up the entry points, calls DllMain with the attach reason
 * and hands out an object only when that call accepts. Events and commands then go through the
 * stored function pointers, which stay valid as long as the object lives. The destructor sends the
 * detach reason before it closes the module.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "stand_in_host/host_functions/plugin_loader.h"

namespace {

using LoaderEntry = BOOL (*)(HINSTANCE, DWORD, LPVOID);

template <typename Function>
Function Lookup(void* module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every function at once, so a host function the module needs and cannot find
  // fails here, not in the middle of a command.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    error = dlerror();
    return nullptr;
  }
  const auto loaderEntry = Lookup<LoaderEntry>(module, "DllMain");
  const auto handleEvent = Lookup<HandleEvent>(module, "EDH_OnHandleEvent");
  const auto cmdProc = Lookup<CmdProc>(module, "EDH_OnCmdProc");
  if (loaderEntry == nullptr || handleEvent == nullptr || cmdProc == nullptr) {
    error = path + ": not a plug-in module (it lacks DllMain or an EDH_ entry point)";
    dlclose(module);
    return nullptr;
  }
  const auto instance = static_cast<HINSTANCE>(module);
  if (!loaderEntry(instance, DLL_PROCESS_ATTACH, nullptr)) {
    error = path + ": the plug-in refused to load (this host lacks a function it needs)";
    dlclose(module);
    return nullptr;
  }
  return std::unique_ptr<PluginModule>(new PluginModule(instance, handleEvent, cmdProc));
}

PluginModule::~PluginModule() {
  Lookup<LoaderEntry>(instance_, "DllMain")(instance_, DLL_PROCESS_DETACH, nullptr);
  dlclose(instance_);
}

int PluginModule::OnHandleEvent(int event, int param, void* data) {
  return handleEvent_(nullptr, event, param, data);
}

void PluginModule::OnCmdProc(int command) { cmdProc_(nullptr, command); }

std::string DefaultPluginPath() {
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  std::string directory = length > 0 ? std::string(program, static_cast<std::size_t>(length)) : "";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0: the directory becomes empty.
  directory = directory.substr(0, directory.rfind('/') + 1);
  return directory + "tessarune.so";
}
