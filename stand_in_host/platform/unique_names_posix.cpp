/*
 * Process id, host name and random number from POSIX calls.
 */
#include <unistd.h>

#include <cstdio>

#ifdef __linux__
#include <sys/random.h>
#endif

#include "stand_in_host/platform/unique_names.h"

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

std::string HostName() {
  char name[256] = {};
  // The last byte is held back, so a name that fills the buffer still ends in a null.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::uint64_t RandomNumber() {
  std::uint64_t number = 0;
#ifdef __linux__
  // Fails instead of waiting while the system's random pool is not ready; the device is read then.
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
#endif
  if (std::FILE* random = std::fopen("/dev/urandom", "rb")) {
    if (std::fread(&number, sizeof number, 1, random) != 1) number = 0;
    std::fclose(random);
  }
  return number;
}
