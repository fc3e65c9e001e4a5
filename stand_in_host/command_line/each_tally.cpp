/*
 * Runs the plug-in's command on one message after another, each as a selection of one, and adds up
 * the results. A message that cannot be read, or for which memory runs out while it is split,
 * becomes a failure in the tally and the loop goes on. The tally is shown once, after the last
 * file.
 */
#include "stand_in_host/command_line/each_tally.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "stand_in_host/command_line/exit_status.h"
#include "stand_in_host/command_line/message_input.h"
#include "stand_in_host/command_line/plugin_commands.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/store_session.h"
#include "stand_in_host/platform/terminal_output.h"

namespace {

// The tally of a split with --each.
struct EachSummary {
  int digestsSplit = 0;
  int messagesMade = 0;
  int notDigests = 0;
  int failures = 0;
  // Starts at 0, the lowest status, so an empty file list returns 0.
  int worstStatus = kCountReported;

  void Add(const CommandResult& result) {
    digestsSplit += result.verdict == CommandVerdict::kSplit;
    notDigests += result.verdict == CommandVerdict::kNotADigest;
    failures += result.verdict == CommandVerdict::kFailed;
    // Counted whatever the verdict, so messages stored by a split that failed are in the sum too.
    messagesMade += result.stored;
    worstStatus = std::max(worstStatus, result.status);
  }

  std::string Line() const {
    return "digests split: " + std::to_string(digestsSplit) +
           ", messages made: " + std::to_string(messagesMade) +
           ", not digests: " + std::to_string(notDigests) +
           ", failures: " + std::to_string(failures);
  }
};

// Splits one message read for --each, as a selection of one.
CommandResult SplitOne(InputMessage& message, PluginModule& plugin, const MenuItem& item) {
  // Status 2 with nothing stored: one such message lifts the whole run to at least 2.
  const CommandResult failure = {kUsageOrIoError, CommandVerdict::kFailed, 0};
  if (!message.error.empty()) {
    Notice(message.error);
    return failure;
  }
  try {
    const bool cutAtNul = NoteNulByte(message);
    std::vector<SelectedMessage> selection;
    selection.push_back(Selected(message));
    return RunCommand(plugin, item, std::move(selection), message.name, cutAtNul);
  } catch (const std::bad_alloc&) {
    Notice(message.name + ": out of memory");
    return failure;
  }
}

}  // namespace

int SplitEach(const std::vector<std::string>& files, PluginModule& plugin, const MenuItem& item) {
  EachSummary summary;
  for (const std::string& file : files) {
    MessageFile source(file, true, Host().controls.streamBlock);
    // Next also returns true for a file it cannot open, with `error` set, so that file counts as
    // one failure.
    for (InputMessage message; source.Next(message);) {
      StopIfInterrupted();  // a read a stop signal ended leaves no message to split
      summary.Add(SplitOne(message, plugin, item));
      ReleaseStoreUntilTheNextMessage();
    }
  }
  Notice(summary.Line());
  // Messages ending with 0, 2 and 1 give 2.
  return summary.worstStatus;
}
