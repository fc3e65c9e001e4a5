// The few Windows names the plug-in uses. On Windows they are the system's own; on other
// systems this header declares stand-ins with the same names, values and meanings, so the
// plug-in's code is identical on both.
//
// Of the stand-in functions, this room defines the module lookups (module_lookup.cpp) and
// the code page test below; MessageBoxA and AppendMenuA are left to the program that hosts
// the module, exactly as on Windows the boxes and menus belong to the desktop the host
// runs on.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;

using BOOL = int;
using BYTE = unsigned char;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using UINT_PTR = std::uintptr_t;
using LPVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using FARPROC = std::intptr_t (*)();

#define WINAPI
#define TRUE 1
#define FALSE 0

// Message box styles.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_ICONMASK = 0x000000F0;

// Message box results.
inline constexpr int IDOK = 1;

// Menu item flags.
inline constexpr UINT MF_STRING = 0x00000000;

// Loader notification reasons.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

extern "C" {
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT style);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR label);
HMODULE GetModuleHandleA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);
}

// Whether `byte` begins a two-byte character in the code page of file names. Windows file
// names are in the ANSI code page (Shift-JIS on a Japanese system, whose second bytes may be
// a backslash); here they are UTF-8 or another ASCII-safe encoding, in which no byte of a
// multi-byte character is an ASCII byte.
inline BOOL IsDBCSLeadByte(BYTE /*byte*/) { return FALSE; }
#endif
