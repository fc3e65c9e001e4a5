// The stand-in host's state during one command: what is selected, where messages go, and
// what tests have asked of it.
#pragma once

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "stand_in_host/platform/file_mapping.h"
#include "win32_stand_in/win32_api.h"

class MessageStore;

// What tests ask of the host, set through TESSARUNE_TEST_* environment variables. Only the
// test variant of the host reads them (test_controls.cpp); in the host users run, every
// control keeps the default below (no_test_controls.cpp).
struct TestControls {
  std::string callLog;              // TESSARUNE_TEST_LOG: file that receives one line per host call
  bool busy = false;                // TESSARUNE_TEST_BUSY: the host is communicating
  bool noSelection = false;         // TESSARUNE_TEST_NO_SELECTION: no message is selected
  bool noMessagePath = false;       // TESSARUNE_TEST_NO_PATH: the message path lookup fails
  bool noMessageText = false;       // TESSARUNE_TEST_NO_TEXT: the message text is not handed out
  std::set<int> refusedStores;      // TESSARUNE_TEST_REFUSE: 1-based stores to refuse
  std::set<int> storesOutOfMemory;  // TESSARUNE_TEST_STORE_NO_MEMORY: stores that run out of memory
  std::vector<int> extraMenus;      // TESSARUNE_TEST_MENUS: further menu numbers to offer
  std::vector<int> extraCommands;   // TESSARUNE_TEST_COMMANDS: commands sent before the item's
  std::string infoDump;             // TESSARUNE_TEST_INFO_DUMP: file for the raw information record
  std::size_t readHeapLimit = 0;    // TESSARUNE_TEST_READ_HEAP_LIMIT: bytes reading may allocate
  std::size_t heapLimit = 0;        // TESSARUNE_TEST_HEAP_LIMIT: bytes the command may allocate
  std::size_t heapLimitAtRelease = 0;  // TESSARUNE_TEST_HEAP_LIMIT_AT_RELEASE: bytes the command
                                       // may allocate once it released the host's text
  std::size_t fileLimit = 0;           // TESSARUNE_TEST_FILE_LIMIT: largest file the host may write
  int progressDelayMs = -1;            // TESSARUNE_TEST_PROGRESS_AFTER: ms before the progress line
                                       // shows; -1 keeps the host's own delay
  int lockWait = 0;        // TESSARUNE_TEST_LOCK_WAIT: milliseconds to wait for mbox locks
  int lockTouch = 0;       // TESSARUNE_TEST_LOCK_TOUCH: milliseconds between touches of a lock
  bool sameNames = false;  // TESSARUNE_TEST_SAME_NAMES: Maildir names alike in every run
  long long clock = 0;     // TESSARUNE_TEST_CLOCK: the time of the split, in seconds
  bool noFlush = false;    // TESSARUNE_TEST_NO_FLUSH: nothing is flushed to the disk
  // Sizes made small, so that a test of several batches or blocks is quick: 0 keeps the
  // host's own.
  std::size_t maildirBatch = 0;  // TESSARUNE_TEST_MAILDIR_BATCH: messages a Maildir batch holds
  std::size_t streamBlock = 0;   // TESSARUNE_TEST_STREAM_BLOCK: bytes of each block of a stream
};

TestControls ReadTestControls();

struct SelectedMessage {
  std::string name;                      // the file, for the host's errors
  std::string text;                      // the host's own copy of the text, or
  std::unique_ptr<FileMapping> mapping;  // the file that holds it as it is, mapped
  bool released = false;  // EDA_ReleaseEdmaxBuffer overwrote and freed the text, or unmapped it
};

struct HostState {
  std::vector<SelectedMessage> selection;
  std::string folderPath;
  MessageStore* store = nullptr;
  bool verbose = false;
  TestControls controls;

  std::FILE* callLog = nullptr;
  std::map<int, std::pair<HINSTANCE, int>> tempIds;  // identifier -> (module, command)
  int storesTried = 0;
  int storesFailed = 0;
  int hostFunctionFailures = 0;  // host functions that ran out of memory (or failed otherwise)
  bool threadsOpen = false;
  bool textHandedOut = false;   // by EDA_GetMessage, until EDA_ReleaseEdmaxBuffer
  std::size_t handedOut = 0;    // the selected message whose text that is
  bool messageFetched = false;  // EDA_GetMessage handed out a text in this command
  std::string textLost;         // why the text handed out was not the message's: no store is taken
};

HostState& Host();

// Makes `messages` the selected messages, for the next command. A text still handed out from
// the last command is freed.
void SelectMessages(std::vector<SelectedMessage> messages);

// Writes one line to the call log, when tests asked for one.
void LogCall(const char* format, ...);

// Notes that host function `function` failed with `reason`: says so on standard error and
// makes the run end with exit status 2.
void NoteHostFunctionFailure(const char* function, const char* reason) noexcept;

// Runs `body`, the work of a host function the plug-in (or the system, for a window hook)
// calls. No exception may leave it: the caller's frames lie between it and main(), and on
// Windows they belong to another module with its own runtime. Low memory or any other
// exception is noted, and `failed` returned instead.
template <typename Result, typename Body>
Result Guarded(const char* function, Result failed, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    NoteHostFunctionFailure(function, "out of memory");
  } catch (const std::exception& error) {
    NoteHostFunctionFailure(function, error.what());
  } catch (...) {
    NoteHostFunctionFailure(function, "unexpected exception");
  }
  return failed;
}
