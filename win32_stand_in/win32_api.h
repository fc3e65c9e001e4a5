// The few Windows names the plug-in uses. On Windows they are the system's own; on other
// systems this header declares stand-ins with the same names, values and meanings, so the
// plug-in's code is identical on both.
//
// Of the stand-in functions, this room defines the module lookups (module_lookup.cpp) and
// the code page functions below; MessageBoxA and AppendMenuA are left to the program that hosts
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
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPBOOL = BOOL*;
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

// The ANSI code page, and a flag of the conversions below (which have no look-alikes to
// take here).
inline constexpr UINT CP_ACP = 0;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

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
DWORD GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);
}

// A file name in wide characters: Windows holds every name in them, while the ANSI code
// page cannot (a Hangul folder name comes out as "?" there). Here a name is bytes, and each
// wide character holds one byte of it, so that a name goes there and back unchanged. Only
// the forms the plug-in asks for are offered: a text of the given length, never -1 for a
// NUL-terminated one; a size of 0 asks for the length the result needs.
inline int MultiByteToWideChar(UINT /*codePage*/, DWORD /*flags*/, LPCSTR text, int length,
                               LPWSTR wide, int wideSize) {
  if (wideSize == 0) return length;
  if (wideSize < length) return 0;
  for (int i = 0; i < length; ++i) wide[i] = static_cast<BYTE>(text[i]);
  return length;
}

inline int WideCharToMultiByte(UINT /*codePage*/, DWORD /*flags*/, LPCWSTR wide, int length,
                               LPSTR text, int size, LPCSTR /*defaultChar*/, LPBOOL usedDefault) {
  if (size == 0) return length;
  if (size < length) return 0;
  for (int i = 0; i < length; ++i) {
    const bool isByte = wide[i] >= 0 && wide[i] <= 0xFF;
    if (!isByte && usedDefault != nullptr) *usedDefault = TRUE;
    text[i] = isByte ? static_cast<char>(wide[i]) : '?';
  }
  return length;
}
#endif
