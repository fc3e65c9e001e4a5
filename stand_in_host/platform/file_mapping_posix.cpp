// The file's whole pages are mapped, and after them one page of the host's own memory that
// holds a copy of the rest of the file and then NULs: so the NUL after the bytes is there
// whatever the file's size, and stays there when the file grows meanwhile.
//
// While any mapping is in place, a bus error (SIGBUS, the signal the system sends for a
// mapped page the file no longer has) in one of them puts pages of NULs in place of the
// file's from there on and lets the reader go on. Mappings are made, read and removed on
// one thread.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stand_in_host/platform/file_mapping.h"

namespace {

FileMapping* mappingsInPlace = nullptr;
struct sigaction busErrorBefore;

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// Reads `size` bytes at `offset` of `fd` into `into`; false when fewer came.
bool ReadAt(int fd, char* into, std::size_t size, std::size_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, into, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    into += got;
    offset += static_cast<std::size_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// A bus error in a mapping: not the host's fault but another program's, which cut the file.
void FileMapping::OnBusError(int, siginfo_t* info, void*) {
  if (TakeLostBytesAsNuls(static_cast<const char*>(info->si_addr))) return;
  // Not a mapped file's lost bytes: the fault ends the host as it always would.
  sigaction(SIGBUS, &busErrorBefore, nullptr);
}

bool FileMapping::TakeLostBytesAsNuls(const char* at) {
  for (FileMapping* mapping = mappingsInPlace; mapping != nullptr; mapping = mapping->next_) {
    const char* start = mapping->bytes_;
    if (at < start || at >= start + mapping->fileBytesMapped_) continue;
    const std::size_t lostFrom = static_cast<std::size_t>(at - start) / PageSize() * PageSize();
    // mmap is a plain system call, safe here though not listed as such.
    void* nuls = mmap(const_cast<char*>(start) + lostFrom, mapping->fileBytesMapped_ - lostFrom,
                      PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (nuls == MAP_FAILED) return false;
    mapping->lostBytes_ = 1;
    return true;
  }
  return false;
}

FileMapping::FileMapping(std::FILE* file, std::size_t size) {
  if (size == 0) return;
  const std::size_t page = PageSize();
  const std::size_t wholePages = size / page * page;
  const std::size_t length = wholePages + page;
  void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return;
  char* bytes = static_cast<char*>(start);
  const int fd = fileno(file);
  const bool mapped = (wholePages == 0 || mmap(bytes, wholePages, PROT_READ,
                                               MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED) &&
                      ReadAt(fd, bytes + wholePages, size - wholePages, wholePages) &&
                      mprotect(bytes + wholePages, page, PROT_READ) == 0;
  file_ = mapped ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (file_ < 0) {
    munmap(start, length);
    return;
  }
  // The text is read once, front to back.
  madvise(start, length, MADV_SEQUENTIAL);
  bytes_ = bytes;
  size_ = size;
  fileBytesMapped_ = wholePages;
  if (mappingsInPlace == nullptr) {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &busErrorBefore);
  }
  next_ = mappingsInPlace;
  mappingsInPlace = this;
}

FileMapping::~FileMapping() {
  if (bytes_ == nullptr) return;
  FileMapping** link = &mappingsInPlace;
  while (*link != this) link = &(*link)->next_;
  *link = next_;
  if (mappingsInPlace == nullptr) sigaction(SIGBUS, &busErrorBefore, nullptr);
  munmap(const_cast<char*>(bytes_), fileBytesMapped_ + PageSize());
  close(file_);
}

// A file cut within one of its mapped pages reads as NULs up to that page's end.
bool FileMapping::CutShort() const {
  struct stat status;
  return lostBytes_ != 0 || fstat(file_, &status) != 0 ||
         status.st_size < static_cast<off_t>(size_);
}
