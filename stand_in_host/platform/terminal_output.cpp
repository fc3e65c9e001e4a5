#include "stand_in_host/platform/terminal_output.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// How often the line is redrawn at most: often enough to look alive, rarely enough to cost
// nothing next to the stores.
constexpr std::chrono::milliseconds kRedrawInterval{100};

using Clock = std::chrono::steady_clock;

struct ProgressLine {
  bool enabled = false;
  Clock::time_point showFrom;
  Clock::time_point drawnAt;
  int shownLength = 0;  // of the line on the terminal now; 0 when none shows
};

ProgressLine progress;

}  // namespace

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void Notice(const std::string& text) {
  EraseProgress();
  std::fprintf(stderr, "tessarune: %s\n", text.c_str());
}

void StartProgress(std::chrono::milliseconds delay) {
  progress.enabled = IsTerminal(stderr);
  progress.showFrom = Clock::now() + delay;
  progress.drawnAt = {};
}

void ShowProgress(int stored) {
  if (!progress.enabled) return;
  const Clock::time_point now = Clock::now();
  if (now < progress.showFrom ||
      (progress.shownLength > 0 && now - progress.drawnAt < kRedrawInterval)) {
    return;
  }
  // Overwrites the line drawn before; its length only grows, so nothing of it is left.
  const int length = std::fprintf(stderr, "\rtessarune: messages stored so far: %d", stored) - 1;
  std::fflush(stderr);
  if (length > progress.shownLength) progress.shownLength = length;
  progress.drawnAt = now;
}

void EraseProgress() {
  if (progress.shownLength == 0) return;
  std::fprintf(stderr, "\r%*s\r", progress.shownLength, "");
  std::fflush(stderr);
  progress.shownLength = 0;
}
