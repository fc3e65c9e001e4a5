// The desktop where there is none: boxes become lines on standard error, answered with OK
// at once; a menu is a list of items; the main window is a handle that owns nothing.
#include <memory>

#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/host_state.h"

struct HMENU__ {
  std::vector<MenuItem> items;
};

HWND MainWindow() {
  static char window;
  return reinterpret_cast<HWND>(&window);
}

HMENU CreateHostMenu() { return new HMENU__; }
std::vector<MenuItem> MenuItems(HMENU menu) { return menu->items; }
void DestroyHostMenu(HMENU menu) { delete menu; }

void AnswerBoxes() {}

extern "C" __attribute__((visibility("default"))) int MessageBoxA(HWND owner, LPCSTR text,
                                                                  LPCSTR title, UINT style) {
  return Guarded("MessageBoxA", IDOK, [&] {
    ReportBox(AskedBox(owner, text, title, style));
    return IDOK;
  });
}

extern "C" __attribute__((visibility("default"))) BOOL AppendMenuA(HMENU menu, UINT /*flags*/,
                                                                   UINT_PTR id, LPCSTR label) {
  return Guarded("AppendMenuA", FALSE, [&] {
    if (menu == nullptr) return FALSE;
    menu->items.push_back({id, label ? label : ""});
    return TRUE;
  });
}
