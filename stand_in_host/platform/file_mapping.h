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

  // Calls `read(bytes, context)` with the mapped bytes. Another program may cut the file
  // short meanwhile; the bytes past its new end then cannot be read, and instead of the
  // system ending the host (SIGBUS) `read` is left where it was and false returned. So that
  // nothing is left half done, `read` must not allocate or own anything that needs freeing.
  bool Read(void (*read)(std::string_view bytes, void* context), void* context) const;

 private:
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
};
