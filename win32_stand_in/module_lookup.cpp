// GetModuleHandleA and GetProcAddress for systems without the Windows loader: the main
// program is the dynamic linker's global handle and a name is looked up in its exports.
// Only the main-program form (no module name) is offered, since that is all the plug-in asks.
//
// Windows finds a name only in the exports of the module asked, while the dynamic linker's
// lookup goes on into the libraries loaded with it (its dependencies, and any library
// preloaded with LD_PRELOAD). So a definition found is accepted only when it lies in the
// module asked itself.
#include <dlfcn.h>
#include <link.h>

#include "win32_stand_in/win32_api.h"

namespace {

// The loaded object that holds `address`; null when none does.
const link_map* ObjectHolding(void* address) {
  Dl_info info;
  link_map* object = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  return object;
}

}  // namespace

extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
  if (name != nullptr) return nullptr;
  // The main program is always loaded: RTLD_NOLOAD only hands out its handle.
  return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* handle = module;
  void* address = dlsym(handle, name);
  link_map* object = nullptr;
  if (address == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 ||
      ObjectHolding(address) != object) {
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}
