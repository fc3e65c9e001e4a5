// The host mail client's plug-in functions, as this module sees them.
//
// The host's main program exports these 47 functions by name. The module binds all of them
// when it is loaded (a host lacking any one cannot load it) and calls eleven; the other 36
// are held only as addresses. The order of the list below is fixed: it is the order in which
// the table is laid out and bound, and the host's interface is defined in this order. Never
// reorder, insert or remove an entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "win32_stand_in/win32_api.h"

// Calling convention of the host's functions: the C default.
#ifdef _WIN32
#define HOST_CALL __cdecl
#else
#define HOST_CALL
#endif

// TESSARUNE_HOST_FUNCTIONS(CALLED, ADDRESS_ONLY) expands CALLED(name, result, parameters) for
// each function the module calls and ADDRESS_ONLY(name) for each one it only binds.
#define TESSARUNE_HOST_FUNCTIONS(CALLED, ADDRESS_ONLY)                                    \
  CALLED(EDA_AppendMessage, int,                                                          \
         (int reserved, const char* text, int length, const char* folderPath, int flags)) \
  ADDRESS_ONLY(EDA_MakeLoginURLEncoding)                                                  \
  ADDRESS_ONLY(EDA_ReceiveArticleBbs)                                                     \
  ADDRESS_ONLY(EDA_GetWebDataEx)                                                          \
  CALLED(EDA_ReleaseEdmaxBuffer, int, ())                                                 \
  ADDRESS_ONLY(EDA_DispMessageOnStatusBar)                                                \
  ADDRESS_ONLY(EDA_WebLogin)                                                              \
  ADDRESS_ONLY(EDA_GetAindexFolderPath)                                                   \
  ADDRESS_ONLY(EDA_ListUpFiles)                                                           \
  ADDRESS_ONLY(EDA_ListUpAllFiles)                                                        \
  ADDRESS_ONLY(EDA_GetLayoutParam)                                                        \
  ADDRESS_ONLY(EDA_SetLayoutParam)                                                        \
  ADDRESS_ONLY(EDA_GetListColumnWidth)                                                    \
  ADDRESS_ONLY(EDA_SetListColumnWidth)                                                    \
  ADDRESS_ONLY(EDA_SetListColumnName)                                                     \
  CALLED(EDA_GetCurrentCtxpath, int, (char* folderPath))                                  \
  ADDRESS_ONLY(EDA_OpenTheUrl)                                                            \
  ADDRESS_ONLY(EDA_ConvUtf8ToSjis)                                                        \
  CALLED(EDA_GetTempID, int, (HINSTANCE module, int command))                             \
  ADDRESS_ONLY(EDA_GetPointedUrl)                                                         \
  ADDRESS_ONLY(EDA_GetPointedMailAdr)                                                     \
  ADDRESS_ONLY(EDA_GetPointedMessageId)                                                   \
  CALLED(EDA_GetMessageCount, int, (int which))                                           \
  CALLED(EDA_GetNextMessagePath, int, (int after, char* messagePath, int which))          \
  CALLED(EDA_GetMessage, char*, (const char* messagePath))                                \
  ADDRESS_ONLY(EDA_ReplaceMessage)                                                        \
  ADDRESS_ONLY(EDA_ReDispListAndView)                                                     \
  ADDRESS_ONLY(EDA_SelectMessage)                                                         \
  ADDRESS_ONLY(EDA_CopyMessage)                                                           \
  ADDRESS_ONLY(EDA_MoveMessage)                                                           \
  ADDRESS_ONLY(EDA_DeleteMessage)                                                         \
  CALLED(EDA_OpenAllThread, int, ())                                                      \
  CALLED(EDA_CloseAllThread, int, ())                                                     \
  ADDRESS_ONLY(EDA_CompactCurrentFolder)                                                  \
  CALLED(EDA_GetStaticWindows, int,                                                       \
         (HWND * owner, HWND * second, HWND * third, HWND * fourth, HWND * fifth))        \
  ADDRESS_ONLY(EDA_GetTempWindows)                                                        \
  ADDRESS_ONLY(EDA_RunMacro)                                                              \
  ADDRESS_ONLY(EDA_GetCurAdrInfo)                                                         \
  ADDRESS_ONLY(EDA_SetCurAdrInfo)                                                         \
  ADDRESS_ONLY(EDA_GetAttachPaths)                                                        \
  ADDRESS_ONLY(EDA_AppendAttachPaths)                                                     \
  ADDRESS_ONLY(EDA_DeleteAttachPath)                                                      \
  ADDRESS_ONLY(EDA_GetEditCount)                                                          \
  ADDRESS_ONLY(EDA_GetEditText)                                                           \
  ADDRESS_ONLY(EDA_SetEditText)                                                           \
  CALLED(EDA_IsCommunicatingNow, int, ())                                                 \
  ADDRESS_ONLY(EDA_GetEdmaxVersion)

// Size of the host's path buffers (folder path, message path), NUL included.
inline constexpr int kHostPathSize = 264;

// An entry the module never calls: only the address the lookup returned.
using HostAddress = void (*)();

struct HostApiTable {
#define TESSARUNE_TYPED_ENTRY(name, result, parameters) \
  result(HOST_CALL* name) parameters = nullptr;
#define TESSARUNE_ADDRESS_ENTRY(name) HostAddress name = nullptr;
  TESSARUNE_HOST_FUNCTIONS(TESSARUNE_TYPED_ENTRY, TESSARUNE_ADDRESS_ENTRY)
#undef TESSARUNE_TYPED_ENTRY
#undef TESSARUNE_ADDRESS_ENTRY
};

// The names, in table order.
inline constexpr auto kHostFunctionNames = std::to_array<std::string_view>({
#define TESSARUNE_CALLED_NAME(name, result, parameters) #name,
#define TESSARUNE_ADDRESS_NAME(name) #name,
    TESSARUNE_HOST_FUNCTIONS(TESSARUNE_CALLED_NAME, TESSARUNE_ADDRESS_NAME)
#undef TESSARUNE_CALLED_NAME
#undef TESSARUNE_ADDRESS_NAME
});
static_assert(kHostFunctionNames.size() == 47);

// The plug-in's command number: asked of the host for the menu item, and passed back by
// the host when the item is chosen.
inline constexpr int kSplitCommandId = 35000;

// Host events and the menu the plug-in adds its item to.
inline constexpr int kPluginInfoEvent = 1000;
inline constexpr int kMenuEvent = 1001;
inline constexpr int kSplitMenuNumber = 9;

// The information record the host allocates and the plug-in fills. Its layout is the
// host's: fixed-width, NUL-terminated Shift-JIS fields at fixed offsets.
struct PluginInfo {
  std::int32_t leading;
  char name[100];
  char version[100];
  char date[100];
  char author[100];
  char mailAddress[100];
  char homePage[100];
  char description[10240];
  char furtherText1[100];
  char furtherText2[10240];
  char furtherText3[100];
  char furtherText4[100];
  char furtherText5[1];  // at least one byte; only its first is written
};
static_assert(offsetof(PluginInfo, name) == 4);
static_assert(offsetof(PluginInfo, version) == 104);
static_assert(offsetof(PluginInfo, date) == 204);
static_assert(offsetof(PluginInfo, author) == 304);
static_assert(offsetof(PluginInfo, mailAddress) == 404);
static_assert(offsetof(PluginInfo, homePage) == 504);
static_assert(offsetof(PluginInfo, description) == 604);
static_assert(offsetof(PluginInfo, furtherText1) == 10844);
static_assert(offsetof(PluginInfo, furtherText2) == 10944);
static_assert(offsetof(PluginInfo, furtherText3) == 21184);
static_assert(offsetof(PluginInfo, furtherText4) == 21284);
static_assert(offsetof(PluginInfo, furtherText5) == 21384);

// The host's functions for this process, bound when the module is loaded.
extern HostApiTable HostApi;
