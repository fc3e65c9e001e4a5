/*
 * Process id, computer name and random number from Windows calls. The macro must precede
 * <cstdlib>, which declares rand_s only then.
 */
#define _CRT_RAND_S
#include <windows.h>

#include <cstdlib>

#include "stand_in_host/platform/unique_names.h"

unsigned long ProcessId() { return GetCurrentProcessId(); }

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size) || size == 0) return "localhost";
  // The call has replaced size with the name's length.
  return std::string(name, size);
}

std::uint64_t RandomNumber() {
  unsigned int high = 0;
  unsigned int low = 0;
  if (rand_s(&high) != 0 || rand_s(&low) != 0) return 0;
  return (std::uint64_t{high} << 32) | low;
}
