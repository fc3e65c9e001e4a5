// A regular file's bytes mapped into memory for reading, so that the host takes its text
// straight from the system's cache of the file and can hand it out as it is: a NUL always
// follows the bytes, so that they read as a C string that ends where the file ended.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

// What the host says of a file another program cut short while the host read it.
inline constexpr char kCutShortWhileRead[] = "cut short by another program while it was read";

class FileMapping {
 public:
  // Maps the first `size` bytes of `file`, a regular file of at least that size. Mapped()
  // tells whether that succeeded; where it did not, the file is to be read instead.
  FileMapping(std::FILE* file, std::size_t size);
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  bool Mapped() const { return bytes_ != nullptr; }

  // The mapped bytes; the byte after them is a NUL. Bytes the file gains meanwhile are not
  // among them.
  std::string_view Bytes() const { return {bytes_, size_}; }

  // Whether another program cut the file short since it was mapped. The bytes past its new
  // end then read as NULs, instead of the system ending the host (SIGBUS) when they are
  // touched, whoever touches them.
  bool CutShort() const;

 private:
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
#ifndef _WIN32
  static void OnBusError(int, siginfo_t* info, void*);
  static bool TakeLostBytesAsNuls(const char* at);

  std::size_t fileBytesMapped_ = 0;  // the file's whole pages; a copy of the rest follows
  int file_ = -1;                    // for the file's size now
  volatile std::sig_atomic_t lostBytes_ = 0;
  FileMapping* next_ = nullptr;  // the next of the mappings in place
#endif
};
