#include "plugin/host_api.h"

HostApiTable HostApi;

// One pointer-sized entry per name, in the names' order.
static_assert(sizeof(HostApiTable) == kHostFunctionNames.size() * sizeof(HostAddress));
