// `tessarune split --each`: every file, and every message of a file that is an mbox, split
// in turn as a selection of one, and the tally of how each ended.
#pragma once

#include <string>
#include <vector>

#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/plugin_loader.h"

// Splits every message of `files` in turn: each file, and each message of a file that is
// an mbox. Returns the worst exit status of them all.
int SplitEach(const std::vector<std::string>& files, PluginModule& plugin, const MenuItem& item);
