// GetModuleHandleA and GetProcAddress for systems without the Windows loader: the main
// program is the dynamic linker's global handle and a name is looked up in its exports.
// Only the main-program form (no module name) is offered, since that is all the plug-in asks.
#include <dlfcn.h>

#include "win32_stand_in/win32_api.h"

extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
  if (name != nullptr) return nullptr;
  // The main program is always loaded: RTLD_NOLOAD only hands out its handle.
  return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* program = module;
  return reinterpret_cast<FARPROC>(dlsym(program, name));
}
