// A host for the splitting logic's tests: it records every message handed to it and every
// message box shown, and refuses the stores it is told to.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "win32_stand_in/win32_api.h"

struct RecordedBox {
  HWND owner;
  std::string text;
  std::string title;
  UINT style;

  bool operator==(const RecordedBox&) const = default;
};

struct RecordedStore {
  std::string message;
  std::string folderPath;
};

struct RecordingHost {
  std::vector<RecordedStore> stores;  // refused ones included
  std::vector<RecordedBox> boxes;
  std::set<int> refusedStores;  // 1-based numbers of the stores to refuse

  std::vector<std::string> Messages() const;
};

// Resets the recording host, binds it as the host, and empties the module's process-wide
// state (subject prefix, owner window).
RecordingHost& InstallRecordingHost();

// The owner window the tests set before a split.
HWND TestOwnerWindow();

// Runs the split driver on a copy of `message`, as the split command would, into "inbox".
void SplitCopy(std::string_view message);

// The result box of a split that made `count` messages.
RecordedBox CountBox(int count);
RecordedBox NotADigestBox();
