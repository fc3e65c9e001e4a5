// The test variant of the host: the test controls come from the environment.
#include <cstdlib>
#include <sstream>

#include "stand_in_host/host_functions/host_state.h"

namespace {

// An unset variable and an empty one give the same result, so setting a control to nothing turns
// it off.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Any text counts, "0" included: TESSARUNE_TEST_BUSY=0 makes the host busy.
bool IsSet(const char* name) { return !Variable(name).empty(); }

// "2,3,10" -> {2, 3, 10}; what is not a number is left out.
std::vector<int> Numbers(const char* name) {
  std::vector<int> numbers;
  std::stringstream list(Variable(name));
  for (std::string item; std::getline(list, item, ',');) {
    char* end = nullptr;
    const long number = std::strtol(item.c_str(), &end, 10);
    // The whole item has to be consumed: "12x" stops at the x and is dropped, and so is an empty
    // item, where nothing was read. For " 7" strtol skips the blank and 7 is kept.
    if (end != item.c_str() && *end == '\0') numbers.push_back(static_cast<int>(number));
  }
  return numbers;
}

}  // namespace

TestControls ReadTestControls() {
  TestControls controls;
  controls.callLog = Variable("TESSARUNE_TEST_LOG");
  controls.busy = IsSet("TESSARUNE_TEST_BUSY");
  controls.noSelection = IsSet("TESSARUNE_TEST_NO_SELECTION");
  controls.noMessagePath = IsSet("TESSARUNE_TEST_NO_PATH");
  controls.noMessageText = IsSet("TESSARUNE_TEST_NO_TEXT");
  for (int number : Numbers("TESSARUNE_TEST_REFUSE")) controls.refusedStores.insert(number);
  for (int number : Numbers("TESSARUNE_TEST_STORE_NO_MEMORY")) {
    controls.storesOutOfMemory.insert(number);
  }
  controls.extraMenus = Numbers("TESSARUNE_TEST_MENUS");
  controls.extraCommands = Numbers("TESSARUNE_TEST_COMMANDS");
  controls.infoDump = Variable("TESSARUNE_TEST_INFO_DUMP");
  controls.readHeapLimit =
      std::strtoull(Variable("TESSARUNE_TEST_READ_HEAP_LIMIT").c_str(), nullptr, 10);
  controls.heapLimit = std::strtoull(Variable("TESSARUNE_TEST_HEAP_LIMIT").c_str(), nullptr, 10);
  controls.heapLimitAtRelease =
      std::strtoull(Variable("TESSARUNE_TEST_HEAP_LIMIT_AT_RELEASE").c_str(), nullptr, 10);
  controls.fileLimit = std::strtoull(Variable("TESSARUNE_TEST_FILE_LIMIT").c_str(), nullptr, 10);
  const std::vector<int> progressDelay = Numbers("TESSARUNE_TEST_PROGRESS_AFTER");
  if (!progressDelay.empty()) controls.progressDelayMs = progressDelay.front();
  controls.lockWait = std::atoi(Variable("TESSARUNE_TEST_LOCK_WAIT").c_str());
  controls.lockTouch = std::atoi(Variable("TESSARUNE_TEST_LOCK_TOUCH").c_str());
  controls.sameNames = IsSet("TESSARUNE_TEST_SAME_NAMES");
  controls.noFlush = IsSet("TESSARUNE_TEST_NO_FLUSH");
  controls.clock = std::strtoll(Variable("TESSARUNE_TEST_CLOCK").c_str(), nullptr, 10);
  controls.maildirBatch =
      std::strtoull(Variable("TESSARUNE_TEST_MAILDIR_BATCH").c_str(), nullptr, 10);
  controls.streamBlock =
      std::strtoull(Variable("TESSARUNE_TEST_STREAM_BLOCK").c_str(), nullptr, 10);
  return controls;
}
