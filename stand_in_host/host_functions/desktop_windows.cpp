// The desktop on Windows: a real (hidden) main window, real popup menus, and the system's
// message boxes. Each box the plug-in asks for is recorded at its call, in the place of
// the system's MessageBoxA among the plug-in's imports (what an information box counts is
// committed first), then shown by the system; a box the system cannot show (no desktop in
// the session, Wine without a display) is said to be so. A window hook sees each dialog as
// it is initialised, before it appears: when asked it ends the box with OK, so tests need no
// user. A box of a module the host did not load itself (one the plug-in loaded) is read
// from its dialog by the hook.
#include <array>
#include <cstdio>

#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/store_session.h"

namespace {

constexpr char kMainWindowClass[] = "TessaruneHostMainWindow";

HHOOK boxHook = nullptr;
bool answering = false;
bool recordedAtItsCall = false;  // the box being shown is recorded already

// "#32770" is the system's window class for dialogs. A longer class name is cut to 15 characters
// and still cannot match.
bool IsDialog(HWND window) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  return std::string(className) == "#32770";
}

// Text beyond 4095 bytes is cut off, as the buffer also holds the NUL.
std::string WindowText(HWND window) {
  std::array<char, 4096> text{};
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// LoadIconA returns the same shared handle for a system icon each time, so comparing handles is
// enough. Any other icon, such as the question mark, counts as plain.
BoxKind KindOfIcon(HICON icon) {
  if (icon == nullptr) return BoxKind::kPlain;
  if (icon == LoadIconA(nullptr, IDI_INFORMATION)) return BoxKind::kInformation;
  if (icon == LoadIconA(nullptr, IDI_WARNING)) return BoxKind::kWarning;
  if (icon == LoadIconA(nullptr, IDI_ERROR)) return BoxKind::kError;
  return BoxKind::kPlain;
}

struct BoxContents {
  std::string text;
  HICON icon = nullptr;
};

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM contents) {
  char className[16] = {};
  GetClassNameA(control, className, sizeof className);
  // Returning TRUE keeps the enumeration going, so buttons are passed over and the later controls
  // are still seen.
  if (std::string(className) != "Static") return TRUE;
  auto& box = *reinterpret_cast<BoxContents*>(contents);
  if ((GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    // A hidden icon control is ignored; the icon then stays null and the box reads as plain.
    if (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) {
      box.icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    }
  } else if (box.text.empty()) {
    box.text = WindowText(control);
  }
  return TRUE;
}

ShownBox ReadDialog(HWND dialog) {
  BoxContents contents;
  // The enumeration ends before this call returns, so the callback may fill a local through the
  // pointer.
  EnumChildWindows(dialog, ReadBoxControl, reinterpret_cast<LPARAM>(&contents));
  const HWND owner = GetWindow(dialog, GW_OWNER);
  return {WindowText(dialog), contents.text, KindOfIcon(contents.icon), owner == MainWindow(),
          owner == nullptr};
}

LRESULT CALLBACK WatchBox(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && message->message == WM_INITDIALOG && IsDialog(message->hwnd)) {
    Guarded("the box hook", 0, [&] {
      if (!recordedAtItsCall) {
        const ShownBox box = ReadDialog(message->hwnd);
        if (answering) {
          ReportBox(box);
        } else if (box.kind == BoxKind::kInformation) {
          CommitBeforeInformationBox();
        }
      }
      if (answering) PostMessageA(message->hwnd, WM_COMMAND, IDOK, 0);
      return 0;
    });
  }
  return CallNextHookEx(boxHook, code, wParam, lParam);
}

// Installs the hook once, for the calling thread only; a second hook would report each box twice.
void WatchBoxes() {
  if (boxHook == nullptr) {
    boxHook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchBox, nullptr, GetCurrentThreadId());
  }
}

int WINAPI RecordedMessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT style) {
  Guarded("MessageBoxA", 0, [&] {
    ReportBox(AskedBox(owner, text, title, style));
    return 0;
  });
  recordedAtItsCall = true;
  const int answer = MessageBoxA(owner, text, title, style);
  const DWORD error = GetLastError();
  recordedAtItsCall = false;
  // Windows gives 0 for a box it could not show; Wine, as a failed dialog, -1.
  if (answer <= 0) {
    std::fprintf(stderr, "tessarune: the box could not be shown (Windows error %lu)\n",
                 static_cast<unsigned long>(error));
  }
  return answer;
}

// The part of the module's image `offset` bytes from its start: a module's handle is the
// address its image starts at.
template <typename Part>
Part* InImage(HMODULE module, DWORD offset) {
  return reinterpret_cast<Part*>(reinterpret_cast<BYTE*>(module) + offset);
}

}  // namespace

// Each slot of the import address table that the loader filled with the system's
// MessageBoxA is pointed at the recording one instead.
void RecordBoxesOf(HMODULE module) {
  const auto system = reinterpret_cast<ULONG_PTR>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA")));
  const auto* headers =
      InImage<IMAGE_NT_HEADERS>(module, InImage<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (system == 0 || imports.VirtualAddress == 0) return;
  for (auto* library = InImage<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
       library->Name != 0; ++library) {
    for (auto* slot = InImage<IMAGE_THUNK_DATA>(module, library->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (slot->u1.Function != system) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                          &protection)) {
        continue;
      }
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(RecordedMessageBoxA);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    }
  }
}

HWND MainWindow() {
  // Class and window are made on the first call only. The style lacks WS_VISIBLE, so the window
  // stays hidden.
  static const HWND window = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kMainWindowClass;
    RegisterClassA(&windowClass);
    WatchBoxes();  // the plug-in's boxes are shown on this thread
    return CreateWindowExA(0, kMainWindowClass, "tessarune", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 400, 300, nullptr, nullptr, windowClass.hInstance,
                           nullptr);
  }();
  return window;
}

HMENU CreateHostMenu() { return CreatePopupMenu(); }

std::vector<MenuItem> MenuItems(HMENU menu) {
  std::vector<MenuItem> items;
  // On failure the count is -1, the loop does not run and the list is empty.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    std::array<char, 256> label{};
    GetMenuStringA(menu, static_cast<UINT>(i), label.data(), static_cast<int>(label.size()),
                   MF_BYPOSITION);
    // An entry that opens a submenu has no id of its own and is listed with 4294967295.
    items.push_back({static_cast<UINT_PTR>(GetMenuItemID(menu, i)), label.data()});
  }
  return items;
}

void DestroyHostMenu(HMENU menu) { DestroyMenu(menu); }

// Must be called on the thread that shows the boxes, since the hook watches no other.
void AnswerBoxes() {
  answering = true;
  WatchBoxes();
}
