// GetModuleHandleA, GetProcAddress and GetModuleFileNameW for systems without the Windows
// loader: the main program is the dynamic linker's global handle, a name is looked up in
// its exports, and a module's file is the one the dynamic linker loaded. Only the forms the
// plug-in asks for are offered: the main program's handle, and the file of the module this
// stand-in is linked into.
//
// Windows finds a name only in the exports of the module asked, while the dynamic linker's
// lookup goes on into the libraries loaded with it (its dependencies, and any library
// preloaded with LD_PRELOAD). So a definition found is accepted only when it lies in the
// module asked itself.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "win32_stand_in/win32_api.h"

namespace {

// An address inside the module that this file is linked into.
const char kInsideThisModule = 0;

// The module's file as Windows names it: a full path.
std::string FullPath(const char* file) {
  if (file[0] == '/') return file;
  char directory[PATH_MAX];
  if (getcwd(directory, sizeof directory) == nullptr) return {};
  return std::string(directory) + "/" + file;
}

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

// As on Windows: copies at most size - 1 characters and the NUL, and returns the length
// copied, or `size` when the name was cut short, or 0 on failure. Each wide character holds
// one byte of the file's name (see MultiByteToWideChar).
extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size) {
  Dl_info info;
  if (module == nullptr || size == 0 || dladdr(&kInsideThisModule, &info) == 0 ||
      info.dli_fname == nullptr) {
    return 0;
  }
  // Asking for that file again hands out its handle, which must be the one asked about.
  void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (self != nullptr) dlclose(self);
  if (self != static_cast<void*>(module)) return 0;
  const std::string path = FullPath(info.dli_fname);
  if (path.empty()) return 0;
  const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(copied), name,
                      static_cast<int>(copied));
  name[copied] = L'\0';
  return path.size() < size ? static_cast<DWORD>(copied) : size;
}
