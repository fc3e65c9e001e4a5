// The module's unwind tables, made known to the unwinder linked into the module.
//
// The Windows module links its C++ runtime in, unwinder included, and throws through it.
// At load, mingw's start-up code hands the module's tables to the shared runtime DLL
// (libgcc_s_dw2-1.dll) instead when the process already holds one, as it does once another
// plug-in built with that runtime is loaded: the module's own unwinder then finds no
// handler for anything the module throws, and the host process ends. ELF modules need
// none of this: their unwinder finds the tables through the loader.
#pragma once

#include "win32_stand_in/win32_api.h"

#ifdef _WIN32
// Registers the tables of `module` (this module's handle) with the module's own unwinder,
// unless the start-up code did.
void RegisterOwnUnwindTables(HINSTANCE module);
// Takes back what RegisterOwnUnwindTables registered, before the module is unloaded.
void DeregisterOwnUnwindTables();
#else
inline void RegisterOwnUnwindTables(HINSTANCE) {}
inline void DeregisterOwnUnwindTables() {}
#endif
