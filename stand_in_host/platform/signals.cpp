#include "stand_in_host/platform/signals.h"

#include <csignal>

#ifndef _WIN32
#include <poll.h>
#include <pthread.h>

#include <cerrno>
#endif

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

// A signal ignored when the host started stays ignored: whoever started it so (nohup for
// SIGHUP) wants it to run on regardless.
void CatchStopSignals() {
#ifdef _WIN32
  for (const auto& stop : kStopSignals) {
    if (std::signal(stop.number, Note) == SIG_IGN) std::signal(stop.number, SIG_IGN);
  }
#else
  struct sigaction action = {};
  action.sa_handler = Note;
  // Calls under way go on; the host looks at the note between messages. Only a wait for
  // input ends at once (WaitForInput).
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const auto& stop : kStopSignals) {
    struct sigaction before;
    if (sigaction(stop.number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(stop.number, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

#ifndef _WIN32
bool WaitForInput(int fd) {
  // The stop signals are held back from the look at the note to the wait, which lets them
  // in again: one that comes in between ends the wait instead of being missed by it.
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (const auto& stop : kStopSignals) sigaddset(&stops, stop.number);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  pollfd input = {fd, POLLIN, 0};
  while (noted == 0 && ppoll(&input, 1, nullptr, &before) < 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return noted == 0;
}
#endif

int StopSignal() { return noted; }

std::string SignalName(int signal) {
  for (const auto& stop : kStopSignals) {
    if (stop.number == signal) return stop.name;
  }
  return "signal " + std::to_string(signal);
}
