// The signals that ask a running split to stop: SIGINT, SIGTERM, SIGHUP and SIGPIPE (on
// Windows: Ctrl+C and Ctrl+Break). Once caught they are only noted, so that the host can
// stop at a message boundary, with every message it reported stored whole and durable.
#pragma once

#include <string>

// From now on the signals above are noted instead of ending the process. A file size limit
// (SIGXFSZ) no longer ends it either: the write that passes the limit fails instead.
void CatchStopSignals();

#ifndef _WIN32
// Waits until the file `fd` has input to read (its end, or an error, counts too). Returns
// false, at once, when a stop signal has come or comes meanwhile.
bool WaitForInput(int fd);
#endif

// The signal noted since, 0 when none came.
int StopSignal();

// "SIGTERM" for SIGTERM.
std::string SignalName(int signal);
