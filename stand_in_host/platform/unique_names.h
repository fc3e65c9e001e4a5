// What makes names unique across processes and hosts sharing a folder.
#pragma once

#include <cstdint>
#include <string>

unsigned long ProcessId();
std::string HostName();  // "localhost" when the system has none
std::uint64_t RandomNumber();
