#include "stand_in_host/platform/signals.h"

#include <csignal>

namespace {

constexpr struct {
  int number;
  const char* name;
} kStopSignals[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
#ifdef _WIN32
    {SIGBREAK, "SIGBREAK"},
#else
    {SIGHUP, "SIGHUP"},
    {SIGPIPE, "SIGPIPE"},
#endif
};

volatile std::sig_atomic_t noted = 0;

void Note(int signal) {
  noted = signal;
#ifdef _WIN32
  std::signal(signal, Note);  // the runtime resets the handler before it calls it
#endif
}

}  // namespace

void CatchStopSignals() {
#ifdef _WIN32
  for (const auto& stop : kStopSignals) std::signal(stop.number, Note);
#else
  struct sigaction action = {};
  action.sa_handler = Note;
  // Calls under way go on; the host looks at the note between messages.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const auto& stop : kStopSignals) sigaction(stop.number, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int StopSignal() { return noted; }

std::string SignalName(int signal) {
  for (const auto& stop : kStopSignals) {
    if (stop.number == signal) return stop.name;
  }
  return "signal " + std::to_string(signal);
}
