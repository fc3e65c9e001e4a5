// A regular file's bytes mapped into memory for reading, so that the host takes its text
// straight from the system's cache of the file instead of reading it into a buffer first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

class FileMapping {
 public:
  // Maps the first `size` bytes of `file`, a regular file of at least that size. Mapped()
  // tells whether that succeeded; where it did not, the file is to be read instead.
  FileMapping(std::FILE* file, std::size_t size);
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  bool Mapped() const { return bytes_ != nullptr; }
  std::string_view Bytes() const { return {bytes_, size_}; }

 private:
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
};
