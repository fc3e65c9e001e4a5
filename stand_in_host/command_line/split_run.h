// `tessarune split`: the selection read, the plug-in loaded and its menu item found, the
// folder opened, the command run (once, or for each message with --each), and everything
// stored committed before the program ends.
#pragma once

#include "stand_in_host/command_line/options.h"

// Runs the split the options ask for; returns the exit status.
int RunSplit(const Options& options);
