// The stand-in host's state during one command: what is selected, where messages go, and
// what tests have asked of it.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "win32_stand_in/win32_api.h"

class MessageStore;

// Set through TESSARUNE_TEST_* environment variables; see ReadTestControls().
struct TestControls {
  std::string callLog;             // TESSARUNE_TEST_LOG: file that receives one line per host call
  bool busy = false;               // TESSARUNE_TEST_BUSY: the host is communicating
  bool noMessagePath = false;      // TESSARUNE_TEST_NO_PATH: the message path lookup fails
  bool noMessageText = false;      // TESSARUNE_TEST_NO_TEXT: the message text is not handed out
  std::set<int> refusedStores;     // TESSARUNE_TEST_REFUSE: 1-based stores to refuse
  std::vector<int> extraMenus;     // TESSARUNE_TEST_MENUS: further menu numbers to offer
  std::vector<int> extraCommands;  // TESSARUNE_TEST_COMMANDS: commands sent before the item's
  std::string infoDump;            // TESSARUNE_TEST_INFO_DUMP: file for the raw information record
  std::size_t heapLimit = 0;       // TESSARUNE_TEST_HEAP_LIMIT: bytes the command may allocate
  std::size_t fileLimit = 0;       // TESSARUNE_TEST_FILE_LIMIT: largest file the host may write
  int lockWait = 0;                // TESSARUNE_TEST_LOCK_WAIT: milliseconds to wait for mbox locks
  bool sameNames = false;          // TESSARUNE_TEST_SAME_NAMES: Maildir names alike in every run
  long long clock = 0;             // TESSARUNE_TEST_CLOCK: the time of the split, in seconds
};

TestControls ReadTestControls();

struct HostState {
  std::vector<std::string> selection;  // texts of the selected messages
  std::string folderPath;
  MessageStore* store = nullptr;
  bool verbose = false;
  TestControls controls;

  std::FILE* callLog = nullptr;
  std::map<int, std::pair<HINSTANCE, int>> tempIds;  // identifier -> (module, command)
  int storesTried = 0;
  int storesFailed = 0;
  bool threadsOpen = false;
  bool textHandedOut = false;  // by EDA_GetMessage, until EDA_ReleaseEdmaxBuffer
};

HostState& Host();

// Writes one line to the call log, when tests asked for one.
void LogCall(const char* format, ...);
