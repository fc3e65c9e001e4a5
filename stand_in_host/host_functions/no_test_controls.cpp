// The host users run: it has no test controls, whatever the environment holds.
#include "stand_in_host/host_functions/host_state.h"

TestControls ReadTestControls() { return {}; }
