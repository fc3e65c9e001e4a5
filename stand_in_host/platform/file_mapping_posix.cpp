#include <sys/mman.h>

#include "stand_in_host/platform/file_mapping.h"

FileMapping::FileMapping(std::FILE* file, std::size_t size) {
  if (size == 0) return;
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
  if (bytes == MAP_FAILED) return;
  // The text is read once, front to back.
  madvise(bytes, size, MADV_SEQUENTIAL);
  bytes_ = static_cast<const char*>(bytes);
  size_ = size;
}

FileMapping::~FileMapping() {
  if (bytes_ != nullptr) munmap(const_cast<char*>(bytes_), size_);
}
