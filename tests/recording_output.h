// An output for the splitting logic's tests: it records every message stored and every
// outcome shown, and refuses the stores it is told to.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "digest/detection_settings.h"
#include "digest/split_output.h"

struct RecordedOutcome {
  std::string title;
  std::string text;
  OutcomeIcon icon;

  bool operator==(const RecordedOutcome&) const = default;
};

// Prints an outcome in a failed expectation: its title, icon and text (Shift-JIS bytes).
void PrintTo(const RecordedOutcome& outcome, std::ostream* out);

class RecordingOutput final : public SplitOutput {
 public:
  bool Store(std::string_view message) override;
  void Show(const Outcome& outcome) override;

  std::vector<std::string> stores;  // refused ones included
  std::vector<RecordedOutcome> outcomes;
  std::set<int> refusedStores;  // 1-based numbers of the stores to refuse
};

// Resets the recording output and the module's process-wide state (the subject prefix).
RecordingOutput& InstallRecordingOutput();

// The detection settings of the build.
const DetectionSettings& BuildSettings();

// Runs the split driver on a copy of `message`, as the split command would, with the
// build's settings, into the recording output.
void SplitCopy(std::string_view message);

// The outcome of a split that made `count` messages, and of one that found no digest.
RecordedOutcome CountOutcome(int count);
RecordedOutcome NotADigestOutcome();
RecordedOutcome DamagedDigestOutcome();

// The outcome of a digest told by its header in whose body no post was found.
RecordedOutcome NoPostsFoundOutcome();

// The outcome of a split of a digest told by its header that made `count` messages: the
// count, or for none the warning that no post was found.
RecordedOutcome SplitOutcome(int count);

// The outcome of a split that made `count` messages of a digest that says it holds
// `stated`, and of one mail of a digest sent in several.
RecordedOutcome CountMismatchOutcome(int count, int stated);
// The same, with the lines that say what else is wrong after it.
RecordedOutcome CountMismatchOutcome(int count, int stated, const std::vector<std::string>& lines);
// The lines of a warning that say what is wrong with a split digest.
std::string EntryMissingLine(int entry, const std::string& text);
std::string PostUnlistedLine(int post);
RecordedOutcome DigestPartOutcome();

// The outcome of a digest that would take more memory to split than the split may.
RecordedOutcome DigestTooLargeOutcome();
