// tessarune: a stand-in for the mail client, to run the plug-in without it.
//
// It loads the plug-in module exactly as the mail client does (load, loader notification,
// events 1000 and 1001, the menu command), exports the host functions the module binds,
// and keeps the current folder on disk as a Maildir (or an mbox file).
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "stand_in_host/command_line/exit_status.h"
#include "stand_in_host/command_line/help_text.h"
#include "stand_in_host/command_line/info_command.h"
#include "stand_in_host/command_line/options.h"
#include "stand_in_host/command_line/split_run.h"
#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/settings_report.h"
#include "stand_in_host/platform/signals.h"
#include "stand_in_host/platform/terminal_output.h"

namespace {

void OpenCallLog() {
  HostState& host = Host();
  if (host.controls.callLog.empty()) return;
  host.callLog = std::fopen(host.controls.callLog.c_str(), "ab");
}

int Run(int argc, char** argv) {
  Options options;
  if (const std::string error = ParseOptions(argc, argv, options); !error.empty()) {
    return UsageError(error);
  }
  // From here on a stop signal ends a wait for input at once and the split at a message
  // boundary, and the program ends as it always does, removing the --settings copy.
  if (options.command == "split") CatchStopSignals();
  if (options.command == "split" && !options.settings.empty()) {
    std::string error;
    bool moduleUnusable = false;
    options.plugin = ModuleReadingSettings(options.plugin, options.settings, error, moduleUnusable);
    if (options.plugin.empty()) {
      return Failure(moduleUnusable ? kModuleUnusable : kUsageOrIoError, error);
    }
  }
  Host().controls = ReadTestControls();
  OpenCallLog();
  if (options.answerBoxes) AnswerBoxes();
  return options.command == "split" ? RunSplit(options) : RunInfo(options);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Box lines, notices and paths are written as they are, LF line ends included.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h" || (i == 1 && argument == "help")) {
      PrintHelp();
      return kCountReported;
    }
    if (argument == "--version" || argument == "-V") {
      PrintVersion();
      return kCountReported;
    }
  }
  // No exception leaves the host: low memory anywhere is an error like any other.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    EraseProgress();
    std::fputs("tessarune: out of memory\n", stderr);
  } catch (const std::exception& error) {
    EraseProgress();
    std::fprintf(stderr, "tessarune: %s\n", error.what());
  }
  return kUsageOrIoError;
}
