// Limits the tests put on the host process, to reach the plug-in's failure paths without
// exhausting the machine. Where a limit cannot be set, the functions return false.
#pragma once

#include <cstddef>

// Lets the address space grow by at most `bytes` from now on, so large allocations fail.
bool LimitHeapGrowth(std::size_t bytes);

// Lets no file be written past `bytes`: such writes fail as on a full disk.
bool LimitFileSize(std::size_t bytes);
