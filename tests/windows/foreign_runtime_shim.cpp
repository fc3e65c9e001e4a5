// A stand-in for the plug-in that puts it where a mail client full of other plug-ins puts
// it: before loading the real plug-in it loads libgcc_s_dw2-1.dll, as a plug-in built with
// mingw's shared runtime does, and while the split command runs it leaves the plug-in only
// a small heap, so that the split's allocations fail and the plug-in's own unwinding is what
// decides whether the host survives. It forwards both entry points to the real plug-in.
//
// Beside this DLL: libgcc_s_dw2-1.dll. From the environment:
//   TESSARUNE_SHIM_PLUGIN   the real plug-in to load
//   TESSARUNE_SHIM_LOAD_RUNTIME   1: load libgcc_s_dw2-1.dll first; 0: do not (the plain
//                           case, to compare with)
//   TESSARUNE_SHIM_HEAP     bytes the split command may allocate in all (malloc, calloc,
//                           realloc, and operator new through them); further requests fail
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

using HandleEvent = int(__cdecl*)(void*, int, int, void*);
using CommandProc = void(__cdecl*)(void*, int);

constexpr char kForeignRuntime[] = "libgcc_s_dw2-1.dll";

HINSTANCE shimModule = nullptr;
HMODULE plugin = nullptr;
HandleEvent pluginHandleEvent = nullptr;
CommandProc pluginCommandProc = nullptr;

// The heap the command may still take; unlimited outside the command.
bool heapLimited = false;
std::size_t heapLeft = 0;

bool TakeFromHeap(std::size_t bytes) {
  if (!heapLimited) return true;
  if (bytes > heapLeft) return false;
  heapLeft -= bytes;
  return true;
}

void* __cdecl LimitedMalloc(std::size_t bytes) {
  return TakeFromHeap(bytes) ? std::malloc(bytes) : nullptr;
}

void* __cdecl LimitedCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return TakeFromHeap(count * size) ? std::calloc(count, size) : nullptr;
}

void* __cdecl LimitedRealloc(void* block, std::size_t bytes) {
  return TakeFromHeap(bytes) ? std::realloc(block, bytes) : nullptr;
}

// Points the plug-in's imports of msvcrt's allocators at the limited ones.
void LimitPluginAllocations(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const struct {
    const char* name;
    void* replacement;
  } allocators[] = {{"malloc", reinterpret_cast<void*>(&LimitedMalloc)},
                    {"calloc", reinterpret_cast<void*>(&LimitedCalloc)},
                    {"realloc", reinterpret_cast<void*>(&LimitedRealloc)}};
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "msvcrt.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const auto& allocator : allocators) {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), allocator.name) != 0) {
          continue;
        }
        DWORD protection;
        VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                       &protection);
        addresses->u1.Function = reinterpret_cast<DWORD_PTR>(allocator.replacement);
        VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                       &protection);
      }
    }
  }
}

bool LoadsForeignRuntime() {
  char text[2];
  return GetEnvironmentVariableA("TESSARUNE_SHIM_LOAD_RUNTIME", text, sizeof text) == 1 &&
         text[0] == '1';
}

// The foreign runtime first, from this DLL's folder; then the plug-in. Exits the process
// with 4 when either cannot be loaded, so that no test mistakes it for the plug-in's doing.
void LoadPlugin() {
  if (plugin != nullptr) return;
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(shimModule, path, MAX_PATH);
  char* folderEnd = std::strrchr(path, '\\');
  if (length == 0 || length >= MAX_PATH || folderEnd == nullptr ||
      folderEnd + sizeof kForeignRuntime >= path + MAX_PATH) {
    ExitProcess(4);
  }
  std::memcpy(folderEnd + 1, kForeignRuntime, sizeof kForeignRuntime);
  if (LoadsForeignRuntime() && LoadLibraryA(path) == nullptr) ExitProcess(4);

  char pluginPath[MAX_PATH];
  const DWORD pluginLength = GetEnvironmentVariableA("TESSARUNE_SHIM_PLUGIN", pluginPath, MAX_PATH);
  if (pluginLength == 0 || pluginLength >= MAX_PATH) ExitProcess(4);
  plugin = LoadLibraryA(pluginPath);
  if (plugin == nullptr) ExitProcess(4);
  // Through the generic function pointer type, the one conversion every compiler accepts
  // between unrelated function types.
  pluginHandleEvent = reinterpret_cast<HandleEvent>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin, "EDH_OnHandleEvent")));
  pluginCommandProc = reinterpret_cast<CommandProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin, "EDH_OnCmdProc")));
  if (pluginHandleEvent == nullptr || pluginCommandProc == nullptr) ExitProcess(4);
  LimitPluginAllocations(plugin);
}

std::size_t HeapOfTheCommand() {
  char text[32];
  const DWORD length = GetEnvironmentVariableA("TESSARUNE_SHIM_HEAP", text, sizeof text);
  if (length == 0 || length >= sizeof text) ExitProcess(4);
  return std::strtoul(text, nullptr, 10);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) shimModule = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int __cdecl EDH_OnHandleEvent(void* first, int event, int param,
                                                               void* data) {
  LoadPlugin();
  return pluginHandleEvent(first, event, param, data);
}

extern "C" __declspec(dllexport) void __cdecl EDH_OnCmdProc(void* first, int command) {
  LoadPlugin();
  heapLeft = HeapOfTheCommand();
  heapLimited = true;
  pluginCommandProc(first, command);
  heapLimited = false;
}
