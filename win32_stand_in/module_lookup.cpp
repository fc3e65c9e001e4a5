// GetModuleHandleA, GetProcAddress and GetModuleFileNameA for systems without the Windows
// loader: the main program is the dynamic linker's global handle, a name is looked up in
// its exports, and a module's file is the one the dynamic linker loaded. Only the forms the
// plug-in asks for are offered: the main program's handle, and the file of the module this
// stand-in is linked into.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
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

}  // namespace

extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
  if (name != nullptr) return nullptr;
  // The main program is always loaded: RTLD_NOLOAD only hands out its handle.
  return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* program = module;
  return reinterpret_cast<FARPROC>(dlsym(program, name));
}

// As on Windows: copies at most size - 1 bytes and the NUL, and returns the length copied,
// or `size` when the name was cut short, or 0 on failure.
extern "C" DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size) {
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
  std::memcpy(name, path.data(), copied);
  name[copied] = '\0';
  return path.size() < size ? static_cast<DWORD>(copied) : size;
}
