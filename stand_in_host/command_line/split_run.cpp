/*
 * Carries out one split from checking the output path to committing the store, and turns each
 * failure on the way into an exit status. Helpers report trouble as a text, where an empty one
 * means success, and RunSplit stops at the first that is not empty. Control values and results
 * pass through the shared Host() state, so the order of steps matters: the path and input checks
 * come before the store and plug-in exist, and host.store is set before a command can run.
 */
#include "stand_in_host/command_line/split_run.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host_api.h"
#include "stand_in_host/command_line/each_tally.h"
#include "stand_in_host/command_line/exit_status.h"
#include "stand_in_host/command_line/message_input.h"
#include "stand_in_host/command_line/plugin_commands.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/store_session.h"
#include "stand_in_host/platform/resource_limits.h"
#include "stand_in_host/platform/signals.h"
#include "stand_in_host/platform/terminal_output.h"
#include "stand_in_host/stores/message_store.h"

namespace {

std::string LimitHeap(std::size_t bytes) {
  // Zero asks for no limit and succeeds without calling LimitHeapGrowth.
  if (bytes > 0 && !LimitHeapGrowth(bytes))
    return "the test's heap limit cannot be set in this build";
  return {};
}

// Limits the tests asked for, set just before the first command runs.
std::string ApplyTestLimits(const TestControls& controls) {
  if (std::string error = LimitHeap(controls.heapLimit); !error.empty()) return error;
  if (controls.fileLimit > 0 && !LimitFileSize(controls.fileLimit)) {
    return "the test's file size limit cannot be set on this system";
  }
  return {};
}

StoreSettings StoreSettingsOf(const Options& options, const TestControls& controls) {
  StoreSettings settings;
  if (options.crlf) settings.lineEnds = LineEnds::kAsGiven;
  // Zero or less keeps the default wait of StoreSettings, whereas lockTouch below is passed on
  // even when it is zero.
  if (controls.lockWait > 0) settings.lockWaitMilliseconds = controls.lockWait;
  settings.lockTouchMilliseconds = controls.lockTouch;
  settings.sameNamesEachRun = controls.sameNames;
  settings.clock = static_cast<std::time_t>(controls.clock);
  settings.flushToDisk = !controls.noFlush;
  if (controls.maildirBatch > 0) settings.maildirBatch = controls.maildirBatch;
  return settings;
}

// Reads every selected file whole; returns an error text, empty on success.
std::string ReadSelection(const std::vector<std::string>& files,
                          std::vector<SelectedMessage>& selection, bool& cutAtNul) {
  for (const std::string& file : files) {
    MessageFile source(file, false, Host().controls.streamBlock);
    InputMessage message;
    source.Next(message);
    // The first file that fails ends the reading; messages already in `selection` stay there, so
    // the caller must go by the error text.
    if (!message.error.empty()) return message.error;
    // NoteNulByte stands first so that || cannot skip it: each cut message gets its notice, even
    // after an earlier one has set the flag.
    cutAtNul = NoteNulByte(message) || cutAtNul;
    selection.push_back(Selected(message));
  }
  return {};
}

std::chrono::milliseconds ProgressDelay(const TestControls& controls) {
  // Zero is a delay of its own, 0 ms; only a negative value selects kProgressDelay.
  return controls.progressDelayMs < 0 ? kProgressDelay
                                      : std::chrono::milliseconds(controls.progressDelayMs);
}

}  // namespace

int RunSplit(const Options& options) {
  HostState& host = Host();
  host.folderPath = options.mbox.empty() ? options.folder : options.mbox;
  // One byte of the buffer is kept for the ending NUL: a path of kHostPathSize - 1 bytes passes,
  // one of kHostPathSize is refused.
  if (host.folderPath.size() >= static_cast<std::size_t>(kHostPathSize)) {
    return Failure(kUsageOrIoError, host.folderPath + ": folder path is " +
                                        std::to_string(host.folderPath.size()) +
                                        " bytes; the host's path buffer holds at most " +
                                        std::to_string(kHostPathSize - 1));
  }
  if (const std::string error = LimitHeap(host.controls.readHeapLimit); !error.empty()) {
    return Failure(kUsageOrIoError, error);
  }
  if (!options.mbox.empty()) {
    const std::string error = RefuseMboxAmongInputs(options.mbox, options.files);
    if (!error.empty()) return Failure(kUsageOrIoError, error);
  }
  // Without --each the selection is read before anything else happens, so that bad input
  // touches nothing; with --each each message is read when its turn comes.
  std::vector<SelectedMessage> selection;
  bool cutAtNul = false;
  if (!options.each) {
    const std::string error = ReadSelection(options.files, selection, cutAtNul);
    StopIfInterrupted();  // asked for while the selection was read: nothing is split
    if (!error.empty()) return Failure(kUsageOrIoError, error);
  }

  // The folder is made only for the first message stored. The store is made before the
  // plug-in is loaded: the threads it starts are none the plug-in's module sees start.
  const StoreSettings settings = StoreSettingsOf(options, host.controls);
  // Declared before `plugin`, so on every early return the plug-in is destroyed first and the
  // store after it.
  std::unique_ptr<MessageStore> store = options.mbox.empty()
                                            ? MakeMaildirStore(options.folder, settings)
                                            : MakeMboxStore(options.mbox, settings);

  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  RequestPluginInfo(*plugin);
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);

  // The host only borrows the pointer; `store` keeps ownership until this function returns, after
  // CloseStore.
  host.store = store.get();
  if (!options.folderGiven && options.mbox.empty()) {
    Notice("storing into the Maildir " + options.folder);
  }
  host.verbose = options.verbose;
  for (int menu : host.controls.extraMenus) OfferMenu(*plugin, menu);
  for (int command : host.controls.extraCommands) {
    LogCall("command %d", command);
    plugin->OnCmdProc(command);
  }
  if (const std::string error = ApplyTestLimits(host.controls); !error.empty()) {
    return Failure(kUsageOrIoError, error);
  }
  // Paths written to the terminal show the progress themselves.
  if (!(options.verbose && IsTerminal(stdout))) StartProgress(ProgressDelay(host.controls));
  // Without --each all files form one selection for a single command, and the empty name leaves
  // its notices without a prefix. With --each `selection` is still empty here, and SplitEach gets
  // the file names instead.
  int status = options.each ? SplitEach(options.files, *plugin, *item)
                            : RunCommand(*plugin, *item, std::move(selection), "", cutAtNul).status;
  EraseProgress();
  plugin.reset();

  const bool closed = CloseStore();
  // A failure here overrides even a reported count: if the command gave kCountReported but closing
  // fails, the result is kUsageOrIoError. The failure count is compared with zero, so failures
  // during loading or the extra commands count too, while RunCommand looks only at those of its
  // own run.
  if (!closed || host.hostFunctionFailures > 0) status = kUsageOrIoError;
  return status;
}
