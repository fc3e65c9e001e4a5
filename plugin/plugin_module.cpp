#include "plugin/plugin_module.h"

#include <cstring>

#include "digest/message_texts.h"
#include "plugin/exception_records.h"
#include "plugin/host_output.h"
#include "plugin/own_unwind_tables.h"
#include "plugin/plugin_texts.h"
#include "plugin/split_command.h"
#include "tessarune/build_settings.h"

HINSTANCE ModuleHandle = nullptr;

namespace {

constexpr std::int32_t kPluginInfoLeading = 10;
// The first room given for the module's path, doubled up to the most: the longest path
// Windows has, with its NUL.
constexpr DWORD kModulePathStart = 256;
constexpr DWORD kModulePathLimit = 32768;
constexpr char kPluginName[] = "Tessarune";
constexpr char kVersionText[] = "Ver." TESSARUNE_VERSION;

constexpr bool IsReleaseDate(const char (&date)[11]) {
  for (int i = 0; i < 10; ++i) {
    const bool slash = i == 4 || i == 7;
    if (slash ? date[i] != '/' : (date[i] < '0' || date[i] > '9')) return false;
  }
  return true;
}
static_assert(IsReleaseDate(TESSARUNE_RELEASE_DATE), "release date must be YYYY/MM/DD");

// Writes `text` and its NUL into the start of `field`; the rest of the field is untouched.
template <std::size_t FieldSize, std::size_t TextSize>
void WriteField(char (&field)[FieldSize], const char (&text)[TextSize]) {
  static_assert(TextSize <= FieldSize, "text does not fit its field");
  std::memcpy(field, text, TextSize);
}

template <typename Entry>
bool BindEntry(HMODULE program, std::string_view name, Entry& entry) {
  // Through the generic function pointer type, the one conversion every compiler accepts
  // between unrelated function types.
  entry =
      reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(program, name.data())));
  return entry != nullptr;
}

}  // namespace

std::wstring ModuleFilePath() {
  for (DWORD size = kModulePathStart; size <= kModulePathLimit; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD length = GetModuleFileNameW(ModuleHandle, path.data(), size);
    if (length == 0) return {};
    // The whole buffer is a path cut short: ask again with more room.
    if (length < size) return path.substr(0, length);
  }
  return {};
}

bool BindHostApi(HostApiTable& table) {
  const HMODULE program = GetModuleHandleA(nullptr);
  if (program == nullptr) return false;
  std::size_t index = 0;
#define TESSARUNE_BIND(name, ...) \
  if (!BindEntry(program, kHostFunctionNames[index++], table.name)) return false;
  TESSARUNE_HOST_FUNCTIONS(TESSARUNE_BIND, TESSARUNE_BIND)
#undef TESSARUNE_BIND
  return true;
}

void FillPluginInfo(PluginInfo* info) {
  info->leading = kPluginInfoLeading;
  WriteField(info->name, kPluginName);
  WriteField(info->version, kVersionText);
  WriteField(info->date, TESSARUNE_RELEASE_DATE);
  WriteField(info->author, TESSARUNE_AUTHOR);
  WriteField(info->mailAddress, TESSARUNE_MAIL_ADDRESS);
  WriteField(info->homePage, TESSARUNE_HOME_PAGE);
  WriteField(info->description, kPluginDescription);
  WriteField(info->furtherText1, "");
  WriteField(info->furtherText2, "");
  WriteField(info->furtherText3, "");
  WriteField(info->furtherText4, "");
  WriteField(info->furtherText5, "");
}

int AddSplitMenuItem(int menuNumber, HMENU menu) {
  if (menuNumber != kSplitMenuNumber) return 0;
  const int commandId = HostApi.EDA_GetTempID(ModuleHandle, kSplitCommandId);
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(commandId), kSplitMenuLabel);
  return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      ModuleHandle = instance;
      // Before anything of the module can throw; a refused load is detached as well.
      RegisterOwnUnwindTables(instance);
      // Once per process: the host's functions stay where they are while it runs.
      return BindHostApi(HostApi) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      DeregisterOwnUnwindTables();
      return TRUE;
    case DLL_THREAD_DETACH:
      ReleaseThreadExceptionRecord();
      return TRUE;
    default:
      return TRUE;
  }
}

// No exception may leave an entry point: the host is not C++, and an exception reaching
// it would end the mail client. What the standard library throws here (std::bad_alloc,
// std::length_error) says the command ran out of room, and is shown as such.

extern "C" int HOST_CALL EDH_OnHandleEvent(void* /*first*/, int event, int param, void* data) {
  try {
    switch (event) {
      case kPluginInfoEvent:
        FillPluginInfo(static_cast<PluginInfo*>(data));
        return 0;
      case kMenuEvent:
        return AddSplitMenuItem(param, static_cast<HMENU>(data));
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}

extern "C" void HOST_CALL EDH_OnCmdProc(void* /*first*/, int command) {
  try {
    if (command == kSplitCommandId) RunSplitCommand();
  } catch (...) {
    MessageBoxA(OwnerWindow, kMallocFailedText, kResultTitle, MB_ICONERROR);
  }
}
