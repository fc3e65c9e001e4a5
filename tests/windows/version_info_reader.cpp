// version-info-reader FILE: prints FILE's version resource as Windows itself reads it
// (GetFileVersionInfoA, VerQueryValueA), for the tests of the Windows build:
//
//   fixed file version: 1.0.0.0
//   fixed product version: 1.0.0.0
//   translation: 041103a4
//   041103a4 FileDescription: ...
//
// one line per translation, then one line per text of each translation's block. The texts
// come in the process's ANSI code page, as the plug-in's users see them. Exit status 1 when
// the file has no version resource.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kTextNames[] = {"CompanyName",    "FileDescription",  "FileVersion",
                                      "InternalName",   "LegalCopyright",   "OriginalFilename",
                                      "ProductName",    "ProductVersion"};

struct Translation {
  WORD language;
  WORD codePage;
};

void PrintVersion(const char* label, DWORD high, DWORD low) {
  std::printf("%s: %lu.%lu.%lu.%lu\n", label, static_cast<unsigned long>(HIWORD(high)),
              static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
              static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: version-info-reader FILE\n", stderr);
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF alone, as on the test's side
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, data.data())) {
    std::fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1],
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }

  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    PrintVersion("fixed file version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    PrintVersion("fixed product version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  }

  std::vector<std::string> blocks;
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length)) {
    const auto* translations = static_cast<const Translation*>(value);
    for (UINT i = 0; i < length / sizeof(Translation); ++i) {
      char block[9];
      std::snprintf(block, sizeof block, "%04x%04x", translations[i].language,
                    translations[i].codePage);
      std::printf("translation: %s\n", block);
      blocks.push_back(block);
    }
  }
  for (const std::string& block : blocks) {
    for (const char* name : kTextNames) {
      const std::string path = "\\StringFileInfo\\" + block + "\\" + name;
      if (VerQueryValueA(data.data(), path.c_str(), &value, &length)) {
        std::printf("%s %s: %s\n", block.c_str(), name, static_cast<const char*>(value));
      }
    }
  }
  return 0;
}
