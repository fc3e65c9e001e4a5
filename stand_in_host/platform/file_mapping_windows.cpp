#include <io.h>
#include <windows.h>

#include "stand_in_host/platform/file_mapping.h"

FileMapping::FileMapping(std::FILE* file, std::size_t size) {
  if (size == 0) return;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return;
  const HANDLE mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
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

// Windows refuses to cut a file short while a view of it is mapped.
bool FileMapping::Read(void (*read)(std::string_view bytes, void* context), void* context) const {
  read({bytes_, size_}, context);
  return true;
}
