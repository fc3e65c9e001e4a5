// The exit statuses of tessarune, as its help and docs/command-line.md give them. With --each the
// worst of all the messages is the program's.
#pragma once

#include <string>

#include "stand_in_host/platform/terminal_output.h"

enum ExitStatus {
  kCountReported = 0,
  kNoResult = 1,        // not a digest, a selection error, no result, a message cut at a NUL,
                        // a count not the digest's own, one mail of a digest sent in several,
                        // any other warning the plug-in gives (a damaged digest, none found)
  kUsageOrIoError = 2,  // bad arguments, unreadable input, a message that was not stored,
                        // a folder not locked or flushed, too little memory
  kModuleUnusable = 3,  // the module cannot be loaded or refuses to load
};

// Says `message` as a notice and returns `status`.
inline int Failure(int status, const std::string& message) {
  Notice(message);
  return status;
}
