// The view ends with the file's last page, whose bytes past the end of the file read as
// NULs: where the file fills that page to its end, there is no NUL to follow, and the file
// is read instead. Windows refuses to cut a file short while a view of it is mapped.
#include <io.h>
#include <windows.h>

#include "stand_in_host/platform/file_mapping.h"

namespace {

std::size_t PageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}

}  // namespace

FileMapping::FileMapping(std::FILE* file, std::size_t size) {
  if (size == 0 || size % PageSize() == 0) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return;
  // Of `size` bytes: bytes the file gained since are not in the view.
  const auto wide = static_cast<unsigned long long>(size);
  const HANDLE mapping =
      CreateFileMappingA(handle, nullptr, PAGE_READONLY, static_cast<DWORD>(wide >> 32),
                         static_cast<DWORD>(wide), nullptr);
  if (mapping == nullptr) return;
  // The view keeps the mapping open; the handle is not needed past this.
  const void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping);
  if (bytes == nullptr) return;
  bytes_ = static_cast<const char*>(bytes);
  size_ = size;
}

FileMapping::~FileMapping() {
  if (bytes_ != nullptr) UnmapViewOfFile(bytes_);
}

bool FileMapping::CutShort() const { return false; }
