// `tessarune info`: the plug-in's information record, its menu item, and the detection
// settings in force, printed for the user.
#pragma once

#include "stand_in_host/command_line/options.h"

// Loads the plug-in, prints what it tells; returns the exit status.
int RunInfo(const Options& options);
