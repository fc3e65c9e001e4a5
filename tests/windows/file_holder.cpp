// Holds a file open as an editor or a backup program may: sharing nothing, so that no other
// program can open it meanwhile. For the tests, under Wine:
//
//   file-holder FILE   opens FILE, then creates FILE.held and keeps FILE open until
//                      FILE.held is removed (at most a minute); exits 1 when FILE cannot be
//                      opened
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const std::string held = std::string(argv[1]) + ".held";
  const HANDLE marker = CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(marker);
  constexpr int kPollMs = 20;
  for (int waited = 0; waited < 60000; waited += kPollMs) {
    if (GetFileAttributesA(held.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    Sleep(kPollMs);
  }
  CloseHandle(file);
  return 0;
}
