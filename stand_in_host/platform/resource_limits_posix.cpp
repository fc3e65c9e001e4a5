#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "stand_in_host/platform/resource_limits.h"

namespace {

bool SetLimit(int resource, rlim_t value) {
  const rlimit limit = {value, value};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

bool LimitHeapGrowth(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory takes the address space; a limit would break it.
  (void)bytes;
  return false;
#else
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  if (pages == 0) return false;
  return SetLimit(RLIMIT_AS, pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + bytes);
#endif
}

bool LimitFileSize(std::size_t bytes) {
  // A write past the limit fails instead of ending the process: the host ignores SIGXFSZ.
  return SetLimit(RLIMIT_FSIZE, bytes);
}
