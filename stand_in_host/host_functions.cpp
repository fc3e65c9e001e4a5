// The host functions the stand-in host exports to the plug-in, all 47 names. The eleven the
// plug-in calls do what a mail client would; the others do nothing and return 0.
#include <cstdarg>
#include <cstring>

#include "plugin/host_api.h"
#include "stand_in_host/desktop.h"
#include "stand_in_host/host_state.h"
#include "stand_in_host/store_session.h"

#ifdef _WIN32
#define HOST_EXPORT __declspec(dllexport)
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The host's name for the n-th selected message.
std::string SelectedMessagePath(int n) { return "selected/" + std::to_string(n); }

// Ids start here and rise by one for each entry in tempIds: the first call gets 40001, the third
// 40003.
constexpr int kFirstTempId = 40001;

}  // namespace

// The state is built on the first call, so it is ready whichever exported function the plug-in
// enters first.
HostState& Host() {
  static HostState state;
  return state;
}

void LogCall(const char* format, ...) {
  std::FILE* log = Host().callLog;
  // Without a log file every call goes unlogged.
  if (log == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log, format, arguments);
  va_end(arguments);
  std::fputc('\n', log);
  // Flushed line by line, so the calls made before a crash are still in the log.
  std::fflush(log);
}

extern "C" {

HOST_EXPORT int HOST_CALL EDA_AppendMessage(int reserved, const char* text, int length,
                                            const char* folderPath, int flags) {
  StopIfInterrupted();  // a message boundary: the place to stop at
  HostState& host = Host();
  // Counted before any check, so a refused store uses up its number too: with 2 in refusedStores
  // the second call fails and the next one is still number 3.
  const int number = ++host.storesTried;
  int stored = 0;
  std::string where;
  std::string error;
  if (host.controls.refusedStores.contains(number)) {
    error = "store refused as the test asked";
  } else if (folderPath == nullptr || host.folderPath != folderPath) {
    // The path must match the host's folder byte for byte; a null pointer is tested first, because
    // comparing a string with it is undefined.
    error = std::string("no such folder: ") + (folderPath ? folderPath : "(null)");
  } else if (text == nullptr || length < 0) {
    // A length of 0 with a non-null text passes this check and reaches StoreMessage.
    error = "no message text";
  } else if (StoreMessage({text, static_cast<std::size_t>(length)}, where, error)) {
    stored = 1;
  }
  LogCall("EDA_AppendMessage(%d, %d bytes, %s, %d) = %d", reserved, length,
          folderPath ? folderPath : "(null)", flags, stored);
  if (stored) {
    if (host.verbose) std::printf("%s\n", where.c_str());
  } else {
    ++host.storesFailed;
    std::fprintf(stderr, "tessarune: message %d not stored: %s\n", number, error.c_str());
  }
  return stored;
}

// Frees nothing: the text belongs to the selection, and only the flag is cleared. A second release
// in a row still returns 1 but is logged as having nothing to release.
HOST_EXPORT int HOST_CALL EDA_ReleaseEdmaxBuffer() {
  HostState& host = Host();
  LogCall("EDA_ReleaseEdmaxBuffer()%s", host.textHandedOut ? "" : " with nothing to release");
  host.textHandedOut = false;
  return 1;
}

HOST_EXPORT int HOST_CALL EDA_GetCurrentCtxpath(char* path) {
  const std::string& folder = Host().folderPath;
  // The folder path was checked to fit when the command line was read.
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  LogCall("EDA_GetCurrentCtxpath() = %s", path);
  return 1;
}

HOST_EXPORT int HOST_CALL EDA_GetTempID(HINSTANCE module, int command) {
  auto& ids = Host().tempIds;
  // The size is read before the new entry goes in. Entries must not be erased singly: with 40001
  // gone and 40002 kept, the next id would be 40002 again and overwrite it.
  const int id = kFirstTempId + static_cast<int>(ids.size());
  ids[id] = {module, command};
  LogCall("EDA_GetTempID(%d) = %d", command, id);
  return id;
}

HOST_EXPORT int HOST_CALL EDA_GetMessageCount(int which) {
  const int count = which == 1 ? static_cast<int>(Host().selection.size()) : 0;
  LogCall("EDA_GetMessageCount(%d) = %d", which, count);
  return count;
}

HOST_EXPORT int HOST_CALL EDA_GetNextMessagePath(int after, char* path, int which) {
  HostState& host = Host();
  // Only the start of the walk (after == -1) over the selection (which == 1) yields a path, so the
  // plug-in gets the first message alone. The buffer must hold "selected/1" and its NUL, 11 bytes;
  // on failure it is left untouched.
  const bool found =
      !host.controls.noMessagePath && after == -1 && which == 1 && !host.selection.empty();
  if (found) std::strcpy(path, SelectedMessagePath(1).c_str());
  LogCall("EDA_GetNextMessagePath(%d, %d) = %s", after, which, found ? path : "failed");
  // Success is 0 here, not 1 as in most of the other calls.
  return found ? 0 : -1;
}

// Hands out the host's own copy of the message, which lives as long as the command: the
// plug-in may read it until it calls EDA_ReleaseEdmaxBuffer.
HOST_EXPORT char* HOST_CALL EDA_GetMessage(const char* path) {
  HostState& host = Host();
  char* text = nullptr;
  // Names count from 1 and indexes from 0, so "selected/1" is selection[0]. With noMessageText set
  // the loop never starts and the result is null.
  for (std::size_t i = 0; i < host.selection.size() && !host.controls.noMessageText; ++i) {
    if (SelectedMessagePath(static_cast<int>(i) + 1) == path) text = host.selection[i].data();
  }
  // A failed lookup clears the flag as well, even if an earlier text was not released yet.
  host.textHandedOut = text != nullptr;
  LogCall("EDA_GetMessage(%s) = %s", path, text ? "text" : "null");
  return text;
}

HOST_EXPORT int HOST_CALL EDA_OpenAllThread() {
  Host().threadsOpen = true;
  LogCall("EDA_OpenAllThread()");
  return 1;
}

HOST_EXPORT int HOST_CALL EDA_CloseAllThread() {
  Host().threadsOpen = false;
  LogCall("EDA_CloseAllThread()");
  return 1;
}

HOST_EXPORT int HOST_CALL EDA_GetStaticWindows(HWND* owner, HWND* second, HWND* third, HWND* fourth,
                                               HWND* fifth) {
  // All five pointers are written through, so none may be null; only the first receives a window.
  for (HWND* window : {second, third, fourth, fifth}) *window = nullptr;
  *owner = MainWindow();
  LogCall("EDA_GetStaticWindows()");
  return 1;
}

HOST_EXPORT int HOST_CALL EDA_IsCommunicatingNow() {
  const int busy = Host().controls.busy ? 1 : 0;
  LogCall("EDA_IsCommunicatingNow() = %d", busy);
  return busy;
}

// The functions this plug-in never calls.
#define TESSARUNE_NO_STAND_IN(name, result, parameters)
// The list macro takes two macros: names given to the first expand to nothing, as they are defined
// above, and names given to the second become exports that return 0.
#define TESSARUNE_DOES_NOTHING(name) \
  HOST_EXPORT int HOST_CALL name() { return 0; }
TESSARUNE_HOST_FUNCTIONS(TESSARUNE_NO_STAND_IN, TESSARUNE_DOES_NOTHING)
#undef TESSARUNE_NO_STAND_IN
#undef TESSARUNE_DOES_NOTHING

}  // extern "C"
