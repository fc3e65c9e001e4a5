// The host functions the stand-in host exports to the plug-in, all 47 names. The eleven the
// plug-in calls do what a mail client would; the others do nothing and return 0.
#include <cstdarg>
#include <cstring>
#include <new>

#include "plugin/host_api.h"
#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/store_session.h"
#include "stand_in_host/platform/resource_limits.h"
#include "stand_in_host/platform/terminal_output.h"

#ifdef _WIN32
#define HOST_EXPORT __declspec(dllexport)
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The host's name for the n-th selected message.
std::string SelectedMessagePath(int n) { return "selected/" + std::to_string(n); }

constexpr int kFirstTempId = 40001;

// What a released text is overwritten with: no line end and no NUL, so that a plug-in
// reading it after the release finds nothing of the message.
constexpr int kReleasedTextFill = 0xDD;

// Reached through a volatile pointer, so that the compiler cannot drop the fill as a store
// to memory that is freed right after.
void* (*volatile fillReleasedText)(void*, int, std::size_t) = std::memset;

// Overwrites the host's copy of the text and frees it, as the mail client frees its buffer;
// or unmaps the file, whose text can then no longer be read at all. Tells why the text the
// plug-in read was not the message's, if it was not.
std::string DiscardText(SelectedMessage& selected) {
  if (selected.mapping == nullptr) {
    fillReleasedText(selected.text.data(), kReleasedTextFill, selected.text.size());
    std::string().swap(selected.text);
    return {};
  }
  const bool cut = selected.mapping->CutShort();
  selected.mapping.reset();
  return cut ? selected.name + ": " + kCutShortWhileRead : std::string();
}

int AppendToFolder(HostState& host, int number, const char* text, int length,
                   const char* folderPath, std::string& where, std::string& error) {
  if (host.controls.refusedStores.contains(number)) {
    error = "store refused as the test asked";
  } else if (!host.textLost.empty()) {
    error = host.textLost;
  } else if (folderPath == nullptr || host.folderPath != folderPath) {
    error = std::string("no such folder: ") + (folderPath ? folderPath : "(null)");
  } else if (text == nullptr || length < 0) {
    error = "no message text";
  } else {
    try {
      if (host.controls.storesOutOfMemory.contains(number)) throw std::bad_alloc();
      if (StoreMessage({text, static_cast<std::size_t>(length)}, where, error)) return 1;
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
  }
  return 0;
}

}  // namespace

HostState& Host() {
  static HostState state;
  return state;
}

void SelectMessages(std::vector<SelectedMessage> messages) {
  HostState& host = Host();
  host.selection = std::move(messages);
  host.textHandedOut = false;
  host.messageFetched = false;
  host.textLost.clear();
}

void LogCall(const char* format, ...) {
  std::FILE* log = Host().callLog;
  if (log == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log, format, arguments);
  va_end(arguments);
  std::fputc('\n', log);
  std::fflush(log);
}

void NoteHostFunctionFailure(const char* function, const char* reason) noexcept {
  EraseProgress();
  std::fprintf(stderr, "tessarune: %s: %s\n", function, reason);
  ++Host().hostFunctionFailures;
}

extern "C" {

HOST_EXPORT int HOST_CALL EDA_AppendMessage(int reserved, const char* text, int length,
                                            const char* folderPath, int flags) {
  StopIfInterrupted();  // a message boundary: the place to stop at
  HostState& host = Host();
  const int number = ++host.storesTried;
  const int stored = Guarded("EDA_AppendMessage", 0, [&] {
    std::string where;
    std::string error;
    const int result = AppendToFolder(host, number, text, length, folderPath, where, error);
    LogCall("EDA_AppendMessage(%d, %d bytes, %s, %d) = %d", reserved, length,
            folderPath ? folderPath : "(null)", flags, result);
    if (result) {
      if (host.verbose) std::printf("%s\n", where.c_str());
      ShowProgress(number - host.storesFailed);
    } else {
      Notice("message " + std::to_string(number) + " not stored: " + error);
    }
    return result;
  });
  if (!stored) ++host.storesFailed;
  return stored;
}

HOST_EXPORT int HOST_CALL EDA_ReleaseEdmaxBuffer() {
  HostState& host = Host();
  LogCall("EDA_ReleaseEdmaxBuffer()%s", host.textHandedOut ? "" : " with nothing to release");
  if (host.textHandedOut) {
    SelectedMessage& selected = host.selection[host.handedOut];
    host.textLost = DiscardText(selected);
    selected.released = true;
    // The text the plug-in took was not the message's: the run fails, whatever it stores.
    if (!host.textLost.empty()) NoteHostFunctionFailure("EDA_GetMessage", host.textLost.c_str());
    const std::size_t limit = host.controls.heapLimitAtRelease;
    if (limit > 0 && !LimitHeapGrowth(limit)) {
      NoteHostFunctionFailure("EDA_ReleaseEdmaxBuffer",
                              "the test's heap limit cannot be set in this build");
    }
  }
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
  return Guarded("EDA_GetTempID", 0, [&] {
    auto& ids = Host().tempIds;
    const int id = kFirstTempId + static_cast<int>(ids.size());
    ids[id] = {module, command};
    LogCall("EDA_GetTempID(%d) = %d", command, id);
    return id;
  });
}

HOST_EXPORT int HOST_CALL EDA_GetMessageCount(int which) {
  const int count = which == 1 ? static_cast<int>(Host().selection.size()) : 0;
  LogCall("EDA_GetMessageCount(%d) = %d", which, count);
  return count;
}

HOST_EXPORT int HOST_CALL EDA_GetNextMessagePath(int after, char* path, int which) {
  return Guarded("EDA_GetNextMessagePath", -1, [&] {
    HostState& host = Host();
    const bool found =
        !host.controls.noMessagePath && after == -1 && which == 1 && !host.selection.empty();
    if (found) std::strcpy(path, SelectedMessagePath(1).c_str());
    LogCall("EDA_GetNextMessagePath(%d, %d) = %s", after, which, found ? path : "failed");
    return found ? 0 : -1;
  });
}

// Hands out the host's text of the message, its own copy or the mapped file: the plug-in
// may read it until it calls EDA_ReleaseEdmaxBuffer, which overwrites and frees the copy or
// unmaps the file. After that the host holds the message no more, and asking for it again
// gives null.
HOST_EXPORT char* HOST_CALL EDA_GetMessage(const char* path) {
  return Guarded<char*>("EDA_GetMessage", nullptr, [&]() -> char* {
    HostState& host = Host();
    char* text = nullptr;
    for (std::size_t i = 0; i < host.selection.size() && !host.controls.noMessageText; ++i) {
      SelectedMessage& selected = host.selection[i];
      if (SelectedMessagePath(static_cast<int>(i) + 1) != path || selected.released) continue;
      text = selected.mapping ? const_cast<char*>(selected.mapping->Bytes().data())
                              : selected.text.data();
      host.handedOut = i;
    }
    host.textHandedOut = text != nullptr;
    host.messageFetched = host.messageFetched || text != nullptr;
    LogCall("EDA_GetMessage(%s) = %s", path, text ? "text" : "null");
    return text;
  });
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
#define TESSARUNE_DOES_NOTHING(name) \
  HOST_EXPORT int HOST_CALL name() { return 0; }
TESSARUNE_HOST_FUNCTIONS(TESSARUNE_NO_STAND_IN, TESSARUNE_DOES_NOTHING)
#undef TESSARUNE_NO_STAND_IN
#undef TESSARUNE_DOES_NOTHING

}  // extern "C"
