// The module's face towards the host and the system loader: binding the host's functions
// at load, the information record, the menu item, and the two exported entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/host_api.h"

#ifdef _WIN32
#define PLUGIN_EXPORT  // the exports are listed in the module definition file
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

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

// The module's instance handle, as the loader passed it.
extern HINSTANCE ModuleHandle;

// Looks up every host function in the main program, in table order. Fails, leaving the
// later entries as they were, at the first name the program lacks.
bool BindHostApi(HostApiTable& table);

void FillPluginInfo(PluginInfo* info);

// Adds the item "ばらす" to the host's menu 9; returns 1 when it did, else 0.
int AddSplitMenuItem(int menuNumber, HMENU menu);

extern "C" {
// The loader notification handler: binds the host at every notification and refuses the
// load when the host lacks a function.
PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

PLUGIN_EXPORT int HOST_CALL EDH_OnHandleEvent(void* first, int event, int param, void* data);
PLUGIN_EXPORT void HOST_CALL EDH_OnCmdProc(void* first, int command);
}
