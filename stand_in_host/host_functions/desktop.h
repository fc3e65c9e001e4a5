// What the stand-in host's desktop offers the plug-in: its main window, its menus and the
// message boxes. On Windows these are real windows, menus and boxes; elsewhere the host
// serves MessageBoxA and AppendMenuA itself.
#pragma once

#include <string>
#include <vector>

#include "win32_stand_in/win32_api.h"

// The window that owns the plug-in's boxes.
HWND MainWindow();

struct MenuItem {
  UINT_PTR id;
  std::string label;
};

HMENU CreateHostMenu();
std::vector<MenuItem> MenuItems(HMENU menu);
void DestroyHostMenu(HMENU menu);

enum class BoxKind { kPlain, kInformation, kWarning, kError };

struct ShownBox {
  std::string title;
  std::string text;  // Shift-JIS
  BoxKind kind;
  bool ownedByMainWindow;
  bool unowned;
};

// From now on every box is printed on standard error and closed with OK at once. Where
// boxes are not real windows that is always so.
void AnswerBoxes();

// Every box shown so far, in order.
const std::vector<ShownBox>& BoxesShown();

// Records a box and prints its line on standard error: "title (kind): text", the text in
// UTF-8.
void ReportBox(const ShownBox& box);

// What the plug-in asks MessageBoxA for: the box it is to show.
ShownBox AskedBox(HWND owner, LPCSTR text, LPCSTR title, UINT style);

#ifdef _WIN32
// Takes the place of the system's MessageBoxA among the imports of the module `module`, so
// that each box the plug-in asks for is recorded at its call, whether or not the system can
// show it then (a session without a desktop, Wine without a display). A module that shows
// no box of its own imports no MessageBoxA, and nothing changes.
void RecordBoxesOf(HMODULE module);
#endif
