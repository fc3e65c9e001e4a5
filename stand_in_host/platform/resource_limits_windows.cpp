/*
 * Sets no limits on Windows: both functions just return false.
 */
#include "stand_in_host/platform/resource_limits.h"

bool LimitHeapGrowth(std::size_t) { return false; }
bool LimitFileSize(std::size_t) { return false; }
