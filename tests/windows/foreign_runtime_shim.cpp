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
//   TESSARUNE_SHIM_EARLY_THREAD   1: the command runs on a thread that was started before
//                           the plug-in was loaded, as a mail client's worker thread may;
//                           the boxes it asks for are shown by the host's thread, which
//                           waits for it
//   TESSARUNE_SHIM_THREADS  before the command, this many threads start and end
//   TESSARUNE_SHIM_LOOKUPS  a file that the shim writes, after the command, the number of
//                           functions the plug-in looked up (GetProcAddress) after its load
#include <windows.h>

#include <cstdio>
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

// The functions the plug-in looked up since it was loaded.
volatile LONG lookups = 0;

FARPROC WINAPI CountedGetProcAddress(HMODULE module, LPCSTR name) {
  InterlockedIncrement(&lookups);
  return GetProcAddress(module, name);
}

// The early thread, and the box it asks the host's thread to show.
HANDLE earlyThread = nullptr;
HANDLE commandGiven = nullptr;
HANDLE commandDone = nullptr;
HANDLE boxAsked = nullptr;
HANDLE boxAnswered = nullptr;
int givenCommand = 0;
struct {
  HWND owner;
  LPCSTR text;
  LPCSTR title;
  UINT style;
  int result;
} box;

// Waits for one of `events`, handling the messages sent to this thread's windows meanwhile,
// as a mail client's window threads go on doing: the host's windows may belong to either
// thread. Returns the index of the event.
template <std::size_t Count>
DWORD WaitHandlingMessages(const HANDLE (&events)[Count]) {
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(Count, events, FALSE, INFINITE, QS_ALLINPUT);
    if (woken < WAIT_OBJECT_0 + Count) return woken - WAIT_OBJECT_0;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

int WINAPI ForwardedMessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  if (GetCurrentThreadId() != GetThreadId(earlyThread)) {
    return MessageBoxA(owner, text, title, style);
  }
  box = {owner, text, title, style, 0};
  SetEvent(boxAsked);
  WaitHandlingMessages({boxAnswered});
  return box.result;
}

struct Replacement {
  const char* name;
  void* function;
};

// Points the plug-in's imports of `names` from `dll` at their replacements.
template <std::size_t Count>
void ReplaceImports(HMODULE module, const char* dll, const Replacement (&replacements)[Count]) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Replacement& replacement : replacements) {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), replacement.name) != 0) {
          continue;
        }
        DWORD protection;
        VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                       &protection);
        addresses->u1.Function = reinterpret_cast<DWORD_PTR>(replacement.function);
        VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                       &protection);
      }
    }
  }
}

// Whether the variable `name` is "1".
bool IsOn(const char* name) {
  char text[2];
  return GetEnvironmentVariableA(name, text, sizeof text) == 1 && text[0] == '1';
}

// The number in the variable `name`; `absent` when it is not set. Exits the process with 4
// when it is too long to be one.
std::size_t Number(const char* name, std::size_t absent) {
  char text[32];
  const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
  if (length == 0) return absent;
  if (length >= sizeof text) ExitProcess(4);
  return std::strtoul(text, nullptr, 10);
}

// Tells that the thread runs, and so has been announced to every module already loaded;
// then runs the commands it is given.
DWORD WINAPI RunGivenCommands(LPVOID started) {
  SetEvent(static_cast<HANDLE>(started));
  for (;;) {
    WaitForSingleObject(commandGiven, INFINITE);
    pluginCommandProc(nullptr, givenCommand);
    SetEvent(commandDone);
  }
}

// The thread that runs the command, started before the plug-in is loaded.
void StartEarlyThread() {
  commandGiven = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  commandDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  boxAsked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  boxAnswered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  const HANDLE started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (commandGiven == nullptr || commandDone == nullptr || boxAsked == nullptr ||
      boxAnswered == nullptr || started == nullptr) {
    ExitProcess(4);
  }
  // The thread runs the shim's code between commands until the process ends: the shim stays
  // loaded that long, or a host that unloads it would leave the thread in unmapped code.
  HMODULE pinned = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCSTR>(&RunGivenCommands), &pinned)) {
    ExitProcess(4);
  }
  earlyThread = CreateThread(nullptr, 0, RunGivenCommands, started, 0, nullptr);
  if (earlyThread == nullptr) ExitProcess(4);
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

// Runs `command` on the early thread until it is done, showing the boxes it asks for.
void RunOnEarlyThread(int command) {
  givenCommand = command;
  SetEvent(commandGiven);
  while (WaitHandlingMessages({commandDone, boxAsked}) == 1) {
    box.result = MessageBoxA(box.owner, box.text, box.title, box.style);
    SetEvent(boxAnswered);
  }
}

DWORD WINAPI DoNothing(LPVOID) { return 0; }

// Starts `count` threads and waits for each to end: the plug-in is told of each.
void StartAndEndThreads(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    if (thread == nullptr) ExitProcess(4);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

void WriteLookups() {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("TESSARUNE_SHIM_LOOKUPS", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) ExitProcess(4);
  std::fprintf(file, "%ld\n", lookups);
  std::fclose(file);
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
  if (IsOn("TESSARUNE_SHIM_LOAD_RUNTIME") && LoadLibraryA(path) == nullptr) ExitProcess(4);
  if (IsOn("TESSARUNE_SHIM_EARLY_THREAD")) StartEarlyThread();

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
  ReplaceImports(plugin, "msvcrt.dll",
                 {{"malloc", reinterpret_cast<void*>(&LimitedMalloc)},
                  {"calloc", reinterpret_cast<void*>(&LimitedCalloc)},
                  {"realloc", reinterpret_cast<void*>(&LimitedRealloc)}});
  ReplaceImports(plugin, "kernel32.dll",
                 {{"GetProcAddress", reinterpret_cast<void*>(&CountedGetProcAddress)}});
  ReplaceImports(plugin, "user32.dll",
                 {{"MessageBoxA", reinterpret_cast<void*>(&ForwardedMessageBox)}});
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
  StartAndEndThreads(Number("TESSARUNE_SHIM_THREADS", 0));
  heapLeft = Number("TESSARUNE_SHIM_HEAP", SIZE_MAX);
  heapLimited = true;
  if (earlyThread != nullptr) {
    RunOnEarlyThread(command);
  } else {
    pluginCommandProc(first, command);
  }
  heapLimited = false;
  WriteLookups();
}
