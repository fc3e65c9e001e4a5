// The module's face towards the host and the system loader: binding the host's functions
// at load, the information record, the menu item, and the two exported entry points.
#pragma once

#include <string>

#include "plugin/host_api.h"

#ifdef _WIN32
#define PLUGIN_EXPORT  // the exports are listed in the module definition file
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// The module's instance handle, as the loader passed it.
extern HINSTANCE ModuleHandle;

// The full path of the module's own file, in wide characters, which hold any folder's
// name; empty when it cannot be found.
std::wstring ModuleFilePath();

// Looks up every host function in the main program, in table order. Fails, leaving the
// later entries as they were, at the first name the program lacks.
bool BindHostApi(HostApiTable& table);

void FillPluginInfo(PluginInfo* info);

// Adds the item "ばらす" to the host's menu 9; returns 1 when it did, else 0.
int AddSplitMenuItem(int menuNumber, HMENU menu);

extern "C" {
// The loader notification handler: binds the host when the module is loaded, refusing the
// load when the host lacks a function.
PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

PLUGIN_EXPORT int HOST_CALL EDH_OnHandleEvent(void* first, int event, int param, void* data);
PLUGIN_EXPORT void HOST_CALL EDH_OnCmdProc(void* first, int command);
}
