#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include "stand_in_host/platform/file_mapping.h"

namespace {

// The read under way on this thread, to be left when its bytes cannot be read.
struct GuardedRead {
  sigjmp_buf jump;
  const char* start;
  std::size_t size;
};
thread_local GuardedRead* guarded = nullptr;

void OnBusError(int, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (guarded != nullptr && at >= guarded->start && at < guarded->start + guarded->size) {
    siglongjmp(guarded->jump, 1);
  }
  // Not a mapped file's lost bytes: the fault ends the host as it always would.
  signal(SIGBUS, SIG_DFL);
}

}  // namespace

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

bool FileMapping::Read(void (*read)(std::string_view bytes, void* context), void* context) const {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  struct sigaction before;
  sigaction(SIGBUS, &action, &before);
  GuardedRead current = {{}, bytes_, size_};
  volatile bool whole = false;  // volatile: it must be read back right after a jump
  if (sigsetjmp(current.jump, 1) == 0) {
    guarded = &current;
    read({bytes_, size_}, context);
    whole = true;
  }
  guarded = nullptr;
  sigaction(SIGBUS, &before, nullptr);
  return whole;
}
